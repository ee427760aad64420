// state_bytes.cc: the frame and the fixed-width values of a kept run state.
// Values are written in the machine's byte order: a state is read back by
// the same build that wrote it, which the version and the host's key of
// the plug-ins' files make sure of.
#include "engine/state_bytes.h"

#include <cstring>

namespace tallier {

namespace {

constexpr char kMagic[] = "tallier run state\n";
constexpr gsize kMagicSize = sizeof kMagic - 1;
constexpr gsize kFrameSize = kMagicSize + 4 + 8 + 8;
static_assert(kFrameSize == kStateFrameSize, "the frame's size is part of the header");
// The writer hashes and writes whole blocks; a multiple of 8, so the words
// of the checksum fall the same way as when the reader hashes all at once.
constexpr gsize kBlock = 1u << 20;
constexpr guint32 kNullText = 0xFFFFFFFFu;
constexpr guint64 kSeed = G_GUINT64_CONSTANT(0x6A09E667F3BCC908);

// A fast 64-bit checksum: it is there to catch a damaged or cut file, not
// a forged one (the state lives in the user's own folder).
guint64 mix(guint64 h, const char *data, gsize size) {
  gsize i = 0;
  for (; i + 8 <= size; i += 8) {
    guint64 word;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * G_GUINT64_CONSTANT(0x100000001B3);
    h ^= h >> 31;
  }
  for (; i < size; i++) {
    h = (h ^ static_cast<guchar>(data[i])) * G_GUINT64_CONSTANT(0x100000001B3);
  }
  return h;
}

guint64 finished_checksum(guint64 h, guint64 length) {
  h ^= length;
  h *= G_GUINT64_CONSTANT(0xBF58476D1CE4E5B9);
  return h ^ (h >> 29);
}

}  // namespace

StateWriter::StateWriter(FILE *file) : file_(file), checksum_(kSeed) {
  buffer_.reserve(kBlock * 2);
  char frame[kFrameSize] = {};
  std::memcpy(frame, kMagic, kMagicSize);
  if (std::fwrite(frame, 1, kFrameSize, file_) != kFrameSize) failed_ = true;
}

void StateWriter::bytes(const void *data, gsize size) {
  const char *p = static_cast<const char *>(data);
  buffer_.insert(buffer_.end(), p, p + size);
  if (buffer_.size() >= kBlock) flush();
}

void StateWriter::u32(guint32 value) { bytes(&value, sizeof value); }

void StateWriter::f32(gfloat value) { bytes(&value, sizeof value); }

void StateWriter::f64(gdouble value) { bytes(&value, sizeof value); }

void StateWriter::text(const gchar *value) {
  if (value == nullptr) {
    u32(kNullText);
    return;
  }
  gsize size = std::strlen(value);
  u32(static_cast<guint32>(size));
  bytes(value, size);
}

void StateWriter::flush() {
  gsize done = 0;
  while (buffer_.size() - done >= kBlock) {
    checksum_ = mix(checksum_, buffer_.data() + done, kBlock);
    if (std::fwrite(buffer_.data() + done, 1, kBlock, file_) != kBlock) failed_ = true;
    done += kBlock;
  }
  length_ += done;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
}

bool StateWriter::finish(std::string *error) {
  flush();
  gsize rest = buffer_.size();
  checksum_ = mix(checksum_, buffer_.data(), rest);
  if (rest > 0 && std::fwrite(buffer_.data(), 1, rest, file_) != rest) failed_ = true;
  length_ += rest;
  buffer_.clear();
  guint32 version = kStateVersion;
  guint64 checksum = finished_checksum(checksum_, length_);
  if (std::fseek(file_, static_cast<long>(kMagicSize), SEEK_SET) != 0 ||
      std::fwrite(&version, 4, 1, file_) != 1 || std::fwrite(&length_, 8, 1, file_) != 1 ||
      std::fwrite(&checksum, 8, 1, file_) != 1 || std::fflush(file_) != 0) {
    failed_ = true;
  }
  if (failed_) *error = "the state could not be written";
  return !failed_;
}

bool StateReader::check(const char *data, gsize size, const char **payload, gsize *payload_size,
                        std::string *error) {
  if (size < kFrameSize || std::memcmp(data, kMagic, kMagicSize) != 0) {
    *error = "the state file is not a state of this program";
    return false;
  }
  guint32 version;
  guint64 length, checksum;
  std::memcpy(&version, data + kMagicSize, 4);
  std::memcpy(&length, data + kMagicSize + 4, 8);
  std::memcpy(&checksum, data + kMagicSize + 12, 8);
  if (version != kStateVersion) {
    *error = "the state file was written by another version";
    return false;
  }
  if (length != size - kFrameSize) {
    *error = "the state file is cut short or has bytes after its end";
    return false;
  }
  if (finished_checksum(mix(kSeed, data + kFrameSize, static_cast<gsize>(length)), length) !=
      checksum) {
    *error = "the state file is damaged (its checksum does not match)";
    return false;
  }
  *payload = data + kFrameSize;
  *payload_size = static_cast<gsize>(length);
  return true;
}

bool StateReader::bytes(void *out, gsize size) {
  if (failed_ || static_cast<gsize>(end_ - at_) < size) {
    failed_ = true;
    return false;
  }
  std::memcpy(out, at_, size);
  at_ += size;
  return true;
}

bool StateReader::u32(guint32 *value) { return bytes(value, sizeof *value); }

bool StateReader::i32(gint32 *value) {
  guint32 raw;
  if (!u32(&raw)) return false;
  *value = static_cast<gint32>(raw);
  return true;
}

bool StateReader::f32(gfloat *value) { return bytes(value, sizeof *value); }

bool StateReader::f64(gdouble *value) { return bytes(value, sizeof *value); }

bool StateReader::text(std::string *value, bool *is_null) {
  guint32 size;
  if (!u32(&size)) return false;
  *is_null = size == kNullText;
  value->clear();
  if (*is_null) return true;
  if (static_cast<gsize>(end_ - at_) < size || std::memchr(at_, '\0', size) != nullptr) {
    failed_ = true;
    return false;
  }
  value->assign(at_, size);
  at_ += size;
  return true;
}

bool StateReader::count(guint32 *value, gsize item_size) {
  if (!u32(value)) return false;
  if (item_size > 0 && *value > static_cast<gsize>(end_ - at_) / item_size) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace tallier
