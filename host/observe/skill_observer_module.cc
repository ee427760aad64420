// skill_observer_module.cc: libskill_observer, loaded by tallier in place of
// ranker. Forwards the skill exports to the real ranker, through the
// host's log dialect when it has one, and calls the host's callbacks around
// them (observer_api.h).
#include "brindle_export.h"
#include "host/observe/bind_symbol.h"
#include "host/observe/log_dialect.h"
#include "host/observe/observer_api.h"
#include "plugin_api.h"

namespace {

struct Bound {
  SkillObserver observer{};
  SkillPluginInitFn init = nullptr;
  SkillPluginEventFn event = nullptr;
  SkillPluginFinishFn finish = nullptr;
  // The ranker's run bracket, when it has one: between the two it finds a
  // player it found before without the table.
  SkillPluginRunFn run_begin = nullptr;
  SkillPluginRunFn run_end = nullptr;
  brindle::LogDialect *dialect = nullptr;
};

Bound bound;

}  // namespace

BRINDLE_EXPORT int attach_skill_observer(const SkillObserver *observer) {
  bound = Bound();
  if (observer == nullptr || observer->skill == nullptr) return observer == nullptr;
  Bound next;
  next.observer = *observer;
  next.dialect = static_cast<brindle::LogDialect *>(observer->dialect);
  if (!brindle::bind_symbol(observer->skill, "skill_plugin_init", &next.init) ||
      !brindle::bind_symbol(observer->skill, "skill_plugin_event", &next.event) ||
      !brindle::bind_symbol(observer->skill, "skill_plugin_finish", &next.finish)) {
    return 0;
  }
  // Both or neither, as tallier itself binds them.
  if (!brindle::bind_symbol(observer->skill, "skill_plugin_run_begin", &next.run_begin) ||
      !brindle::bind_symbol(observer->skill, "skill_plugin_run_end", &next.run_end)) {
    next.run_begin = nullptr;
    next.run_end = nullptr;
  }
  bound = next;
  return 1;
}

BRINDLE_EXPORT void skill_plugin_init(HostConfig *config, GameStats *stats, const gchar *key) {
  if (bound.init == nullptr) return;
  bound.init(config, stats, key);
  // Called after the ranker, so the host sees the new player's starting values.
  if (bound.observer.after_init != nullptr) {
    bound.observer.after_init(bound.observer.context, config, stats, key);
  }
}

BRINDLE_EXPORT void skill_plugin_event(HostConfig *config, GameStats *stats, ParsedEvent *event,
                                       PlayerRef *actor, PlayerRef *second) {
  if (bound.event == nullptr) return;
  const SkillObserver &o = bound.observer;
  // The dialect may keep an event of its own from the rating.
  if (bound.dialect != nullptr && !bound.dialect->before_rating(config, stats, event, actor)) {
    return;
  }
  if (o.before_event != nullptr) o.before_event(o.context, config, stats, event, actor, second);
  bound.event(config, stats, event, actor, second);
  if (o.after_event != nullptr) o.after_event(o.context, config, stats, event, actor, second);
}

BRINDLE_EXPORT void skill_plugin_run_begin(GameStats *stats) {
  if (bound.run_begin != nullptr) bound.run_begin(stats);
}

BRINDLE_EXPORT void skill_plugin_run_end(GameStats *stats) {
  if (bound.run_end != nullptr) bound.run_end(stats);
}

BRINDLE_EXPORT void skill_plugin_finish(void) {
  if (bound.finish != nullptr) bound.finish();
}
