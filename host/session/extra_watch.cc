// extra_watch.cc: the scoreboard's extra figures watching a session's run.
#include "host/session/session.h"

namespace brindle {

std::unique_ptr<ExtraFigures> watch_extra_figures(Session *session) {
  if (session->settings.log_dialect != "source") return nullptr;
  gpointer symbol = nullptr;
  if (session->modules.logscan == nullptr ||
      !g_module_symbol(session->modules.logscan, "parse_player", &symbol) || symbol == nullptr) {
    return nullptr;
  }
  auto parse_player = reinterpret_cast<ParsePlayerFn>(symbol);
  // One token buffer for every look-up; tokens are read once each.
  auto buffer = std::shared_ptr<GString>(g_string_new(nullptr),
                                         [](GString *s) { g_string_free(s, TRUE); });
  TokenKey key_of = [session, parse_player, buffer](std::string_view token, std::string *key) {
    GString *text = buffer.get();
    g_string_truncate(text, 0);
    g_string_append_len(text, token.data(), static_cast<gssize>(token.size()));
    PlayerRef ref{};
    int result = parse_player(text, &ref, &session->config);
    // The adaptations the run applies, in the order it applies them.
    if (session->settings.platform_ids) {
      result = session->platform_ids.after_parse_player(text, &ref, result);
    }
    if (session->aliases != nullptr) result = session->aliases->after_parse_player(text, &ref, result);
    const gchar *found = session->config.identity_mode == 1 ? ref.id : ref.name;
    if (result != 1 || found == nullptr) return false;
    key->assign(found);
    return true;
  };
  // The dialect's own rounds, and with live_play whether a line counts.
  auto figures = std::make_unique<ExtraFigures>(std::move(key_of), session->dialect);
  session->observers.subscribe(figures.get());
  return figures;
}

}  // namespace brindle
