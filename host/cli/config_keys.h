// config_keys.h: every group and key of the configuration file, the table
// that an unknown name in the file is told against (a warning, or with
// --strict-config an error, naming the closest known one).
#ifndef BRINDLE_HOST_CLI_CONFIG_KEYS_H
#define BRINDLE_HOST_CLI_CONFIG_KEYS_H

namespace brindle {

// The groups and keys the readers of parse_settings (config_file.cc) read;
// a key read there is listed here. A group with a null key takes any key.
struct KnownKey {
  const char *group;
  const char *key;
};
inline const KnownKey kKnownKeys[] = {
    {"brindle", "log_dir"},
    {"brindle", "identity_mode"},
    {"brindle", "min_rate_seconds"},
    {"brindle", "max_log_age_months"},
    {"brindle", "weapon_awards_enabled"},
    {"brindle", "platform_ids"},
    {"brindle", "log_dialect"},
    {"brindle", "accept_partial_logs"},
    {"brindle", "damage_rating_scale"},
    {"brindle", "file_order"},
    {"brindle", "skip_duplicate_logs"},
    {"weapon_weights", nullptr},
    {"weapon_awards", "weapons"},
    {"banned", "names"},
    {"banned", "ids"},
    {"aliases", nullptr},
    {"report", "bot_names"},
    {"report", "rank_min_kills"},
    {"site", "title"},
    {"site", "players_per_page"},
    {"listen", "bind"},
    {"listen", "secret"},
    {"listen", "sources"},
    {"listen", "http_bind"},
    {"listen", "http_sources"},
    {"listen", "max_files_per_minute"},
    {"dialect", "score_a"},
    {"dialect", "score_b"},
    {"dialect", "penalty"},
    {"dialect", "live_play"},
    {"servers", nullptr},
    {"site", "periods"},
    {"site", "json"},
    {"site", "profile_links"},
    {"site", "base_url"},
    {"serve", "bind"},
    {"serve", "log_root"},
    {"serve", "settle_seconds"},
    {"serve", "min_rebuild_seconds"},
    {"serve", "live_seconds"},
    {"serve", "live_idle_seconds"},
    {"serve", "max_connections"},
    {"serve", "idle_seconds"},
    {"serve", "gzip"},
    {"serve", "metrics_from"},
};

}  // namespace brindle

#endif
