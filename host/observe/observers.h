// observers.h: watching a run through the observer modules. A command
// subscribes what it needs to the session's Observers set, which is
// installed before the engine runs: the parse observer then stands in for
// logscan and the skill observer for ranker, each forwarding to the real
// plug-in and calling every subscriber in the order subscribed. A module
// nobody subscribed to is not loaded: the JSON report loads neither.
#ifndef BRINDLE_HOST_OBSERVERS_H
#define BRINDLE_HOST_OBSERVERS_H

#include <gmodule.h>

#include <string>
#include <vector>

#include "host/observe/observer_api.h"

namespace brindle {

class LogDialect;  // log_dialect.h

// Calls that the parse observer reports; each runs after the real parser
// returned. after_parse_player returns the result tallier will get and may
// adapt the reference when it is 1.
// The parser calls a subscriber wants to hear of. The module reports
// only calls that some subscriber wants: each report costs the run a call
// per line or token, so a subscriber that counts files wants is_valid_log
// alone.
enum ParseCalls : unsigned {
  kIsValidLogCalls = 1u << 0,
  kParseLineCalls = 1u << 1,
  kParseTimestampCalls = 1u << 2,
  kParsePlayerCalls = 1u << 3,
  kAllParseCalls = kIsValidLogCalls | kParseLineCalls | kParseTimestampCalls | kParsePlayerCalls,
};

class ParseSubscriber {
 public:
  virtual ~ParseSubscriber() = default;
  // Read once, when the observers are installed.
  virtual unsigned parse_calls() const { return kAllParseCalls; }
  virtual void after_is_valid_log(const gchar * /*line*/, int /*result*/) {}
  virtual void after_parse_line(const gchar * /*line*/, ParsedEvent * /*event*/,
                                int /*result*/) {}
  virtual void after_parse_timestamp(const gchar * /*line*/, const gint32 * /*out_time*/,
                                     int /*result*/) {}
  virtual int after_parse_player(GString * /*token*/, PlayerRef * /*ref*/, int result) {
    return result;
  }
};

// Calls that the skill observer reports, around the real rating's.
class SkillSubscriber {
 public:
  virtual ~SkillSubscriber() = default;
  virtual void after_init(HostConfig * /*config*/, GameStats * /*stats*/,
                          const gchar * /*key*/) {}
  virtual void before_event(HostConfig * /*config*/, GameStats * /*stats*/,
                            ParsedEvent * /*event*/, PlayerRef * /*actor*/,
                            PlayerRef * /*second*/) {}
  virtual void after_event(HostConfig * /*config*/, GameStats * /*stats*/,
                           ParsedEvent * /*event*/, PlayerRef * /*actor*/,
                           PlayerRef * /*second*/) {}
};

class Observers {
 public:
  Observers() = default;
  ~Observers();  // detaches and closes the modules
  Observers(const Observers &) = delete;
  Observers &operator=(const Observers &) = delete;

  // Subscribers are borrowed and must outlive the run.
  void subscribe(ParseSubscriber *subscriber) { parse_.push_back(subscriber); }
  void subscribe(SkillSubscriber *subscriber) { skill_.push_back(subscriber); }
  // Before every other: a subscriber that adapts what the parser returns,
  // so the others see the adapted result.
  void subscribe_front(ParseSubscriber *subscriber) { parse_.insert(parse_.begin(), subscriber); }
  // The log dialect (borrowed; it must outlive the run), which the modules
  // call themselves before every subscriber hears of a call: both modules
  // are loaded for it when log_dialect = source is on, the parse observer
  // alone for accept_partial_logs.
  void set_dialect(LogDialect *dialect) { dialect_ = dialect; }
  // True when any subscriber or the dialect waits for install().
  bool wanted() const { return !parse_.empty() || !skill_.empty() || dialect_ != nullptr; }

  // Loads the modules that have subscribers from `folder` and puts them in
  // config->parser_module and config->skill_module in place of the real
  // plug-ins found there. Returns false with the reason in *error when a
  // module cannot be loaded or the real plug-in lacks an export. The
  // destructor puts the real plug-ins back into *config.
  bool install(const std::string &folder, HostConfig *config, std::string *error);

  // Puts the real plug-ins back, closes the modules and forgets every
  // subscriber: the next run of a command that runs the engine several
  // times starts with none.
  void clear();

  // Dispatch from the modules' callbacks (public for the trampolines).
  const std::vector<ParseSubscriber *> &parse_subscribers() const { return parse_; }
  const std::vector<SkillSubscriber *> &skill_subscribers() const { return skill_; }

 private:
  std::vector<ParseSubscriber *> parse_;
  std::vector<SkillSubscriber *> skill_;
  LogDialect *dialect_ = nullptr;
  GModule *parse_module_ = nullptr;
  GModule *skill_module_ = nullptr;
  HostConfig *config_ = nullptr;
  GModule *real_parser_ = nullptr;
  GModule *real_skill_ = nullptr;
};

}  // namespace brindle

#endif
