// observers.cc: loading and attaching the observer modules, and the
// callbacks that fan their reports out to the subscribers.
#include "host/observe/observers.h"

#include "host/observe/log_dialect.h"
#include "host/platform/plugin_loader.h"

namespace brindle {

namespace {

// The context is the Observers object that install() stored as `this`. Its lists are read afresh
// at every report, so a subscriber must not add or remove others from inside a call: that would
// invalidate the loop walking the list.
Observers *of(gpointer context) { return static_cast<Observers *>(context); }

void after_is_valid_log(gpointer context, const gchar *line, int result) {
  for (ParseSubscriber *s : of(context)->parse_subscribers()) s->after_is_valid_log(line, result);
}

void after_parse_line(gpointer context, const gchar *line, ParsedEvent *event, int result) {
  for (ParseSubscriber *s : of(context)->parse_subscribers()) {
    s->after_parse_line(line, event, result);
  }
}

void after_parse_timestamp(gpointer context, const gchar *line, gint32 *out_time, int result) {
  for (ParseSubscriber *s : of(context)->parse_subscribers()) {
    s->after_parse_timestamp(line, out_time, result);
  }
}

// The result is threaded through the list: each subscriber gets what the one before it returned,
// and tallier gets the last one's. If the parser gave 1 and the first subscriber returns 0, the
// second sees 0, so a subscriber that adapts nothing must hand back the result it was given.
int after_parse_player(gpointer context, GString *token, PlayerRef *ref, int result) {
  for (ParseSubscriber *s : of(context)->parse_subscribers()) {
    result = s->after_parse_player(token, ref, result);
  }
  return result;
}

void after_init(gpointer context, HostConfig *config, GameStats *stats, const gchar *key) {
  for (SkillSubscriber *s : of(context)->skill_subscribers()) s->after_init(config, stats, key);
}

void before_event(gpointer context, HostConfig *config, GameStats *stats, ParsedEvent *event,
                  PlayerRef *actor, PlayerRef *second) {
  for (SkillSubscriber *s : of(context)->skill_subscribers()) {
    s->before_event(config, stats, event, actor, second);
  }
}

void after_event(gpointer context, HostConfig *config, GameStats *stats, ParsedEvent *event,
                 PlayerRef *actor, PlayerRef *second) {
  for (SkillSubscriber *s : of(context)->skill_subscribers()) {
    s->after_event(config, stats, event, actor, second);
  }
}

// Opens `name` in `folder` and attaches `observer` through its `attach`
// export.
template <typename AttachFn, typename Observer>
GModule *open_attached(const std::string &folder, const char *name, const char *attach,
                       const Observer &observer, std::string *error) {
  GModule *module = open_plugin(folder, name, error);
  if (module == nullptr) return nullptr;
  auto attach_fn = reinterpret_cast<AttachFn>(plugin_symbol(module, attach, error));
  // Every failure after the open closes the module again, so the caller holds either an attached
  // module or null with nothing to release.
  if (attach_fn == nullptr) {
    close_plugin(module);
    return nullptr;
  }
  // The module copies the struct while attaching, which is why install() can pass a local one.
  if (attach_fn(&observer) != 1) {
    *error = std::string("the plug-in that ") + name + " forwards to lacks an export";
    close_plugin(module);
    return nullptr;
  }
  return module;
}

template <typename AttachFn>
void detach(GModule *module, const char *attach) {
  if (module == nullptr) return;
  gpointer address = nullptr;
  if (g_module_symbol(module, attach, &address) && address != nullptr) {
    // Attaching null drops the module's copy of the context and callbacks before the close.
    // GModule counts references, so the library can stay loaded after it, and must not keep
    // pointers to this object.
    reinterpret_cast<AttachFn>(address)(nullptr);
  }
  close_plugin(module);
}

}  // namespace

Observers::~Observers() { clear(); }

void Observers::clear() {
  // The real handles go back before the modules close, so the config never names a closed module.
  // Only a slot whose observer was loaded is restored. The config must therefore still exist when
  // clear() or the destructor runs.
  if (config_ != nullptr) {
    if (parse_module_ != nullptr) config_->parser_module = real_parser_;
    if (skill_module_ != nullptr) config_->skill_module = real_skill_;
  }
  detach<AttachParseObserverFn>(parse_module_, "attach_parse_observer");
  detach<AttachSkillObserverFn>(skill_module_, "attach_skill_observer");
  parse_module_ = skill_module_ = nullptr;
  config_ = nullptr;
  real_parser_ = real_skill_ = nullptr;
  // The dialect is not forgotten with the subscribers: while it is set, wanted() stays true and
  // the next install() loads for it again.
  parse_.clear();
  skill_.clear();
}

bool Observers::install(const std::string &folder, HostConfig *config, std::string *error) {
  // Remembered only on the first call since clear(). A repeated install() may find an observer
  // already in the config, and taking that for the real plug-in would make clear() restore the
  // wrong handle.
  if (config_ == nullptr) {
    config_ = config;
    real_parser_ = config->parser_module;
    real_skill_ = config->skill_module;
  }
  if ((!parse_.empty() || dialect_ != nullptr) && parse_module_ == nullptr) {
    ParseObserver observer{};
    observer.parser = config->parser_module;
    observer.context = this;
    observer.dialect = dialect_;
    unsigned wanted = 0;
    // The masks are joined: one subscriber wanting 1 and another wanting 2 give 3, so the first
    // two callbacks are set and the others stay null. A set callback reaches the whole list,
    // including subscribers that did not ask for it.
    for (const ParseSubscriber *subscriber : parse_) wanted |= subscriber->parse_calls();
    if (wanted & kIsValidLogCalls) observer.after_is_valid_log = after_is_valid_log;
    if (wanted & kParseLineCalls) observer.after_parse_line = after_parse_line;
    if (wanted & kParseTimestampCalls) observer.after_parse_timestamp = after_parse_timestamp;
    if (wanted & kParsePlayerCalls) observer.after_parse_player = after_parse_player;
    parse_module_ = open_attached<AttachParseObserverFn>(folder, "parse_observer",
                                                         "attach_parse_observer", observer, error);
    if (parse_module_ == nullptr) return false;
    config->parser_module = parse_module_;
  }
  bool rated_dialect = dialect_ != nullptr && dialect_->options().source;
  if ((!skill_.empty() || rated_dialect) && skill_module_ == nullptr) {
    SkillObserver observer{};
    observer.skill = config->skill_module;
    observer.context = this;
    // Without the source option the module may still be loaded for subscribers, but then gets no
    // dialect and leaves the events as they are.
    observer.dialect = rated_dialect ? dialect_ : nullptr;
    // Each subscriber hears of every call; without one, none is made.
    if (!skill_.empty()) {
      observer.after_init = after_init;
      observer.before_event = before_event;
      observer.after_event = after_event;
    }
    skill_module_ = open_attached<AttachSkillObserverFn>(folder, "skill_observer",
                                                         "attach_skill_observer", observer, error);
    // A parse observer loaded above stays in the config after this failure, until clear() takes it
    // out.
    if (skill_module_ == nullptr) return false;
    config->skill_module = skill_module_;
  }
  return true;
}

}  // namespace brindle
