// event_names.cc: the name of each event code.
#include "host/report/event_names.h"

#include "parsed_event.h"

namespace brindle {

// Turns an event code into the text of its own constant through one switch, so output can show a
// name instead of a number. The strings are literals: the pointer stays valid for the whole run
// and the caller must not free it. A code without a case gives null, which a caller has to test
// for before it prints the name or builds a std::string from it.
const char *event_code_name(gint32 code) {
  // Selecting by constant and not by position in a table lets the codes have gaps. Two constants
  // with the same value would not compile here, so each code has one name at most.
  switch (code) {
    case EVENT_NONE: return "EVENT_NONE";
    case EVENT_OTHER_2: return "EVENT_OTHER_2";
    case EVENT_LOG_START: return "EVENT_LOG_START";
    case EVENT_LOG_END: return "EVENT_LOG_END";
    case EVENT_OTHER_6: return "EVENT_OTHER_6";
    case EVENT_MAP_START: return "EVENT_MAP_START";
    case EVENT_OTHER_8: return "EVENT_OTHER_8";
    case EVENT_OTHER_9: return "EVENT_OTHER_9";
    case EVENT_OTHER_10: return "EVENT_OTHER_10";
    case EVENT_OTHER_11: return "EVENT_OTHER_11";
    case EVENT_PLAYER_CONNECT: return "EVENT_PLAYER_CONNECT";
    case EVENT_PLAYER_ENTER: return "EVENT_PLAYER_ENTER";
    case EVENT_PLAYER_DISCONNECT: return "EVENT_PLAYER_DISCONNECT";
    case EVENT_SUICIDE: return "EVENT_SUICIDE";
    case EVENT_OTHER_16: return "EVENT_OTHER_16";
    case EVENT_ROLE_CHANGE: return "EVENT_ROLE_CHANGE";
    case EVENT_NAME_CHANGE: return "EVENT_NAME_CHANGE";
    case EVENT_KILL: return "EVENT_KILL";
    case EVENT_OTHER_20: return "EVENT_OTHER_20";
    case EVENT_TEAM_T: return "EVENT_TEAM_T";
    case EVENT_ROUND_MARKER: return "EVENT_ROUND_MARKER";
    case EVENT_OTHER_25: return "EVENT_OTHER_25";
    case EVENT_OTHER_26: return "EVENT_OTHER_26";
    case EVENT_TEAM_F: return "EVENT_TEAM_F";
    case EVENT_TEAM_S: return "EVENT_TEAM_S";
    case EVENT_TEAMKILL: return "EVENT_TEAMKILL";
    case EVENT_PLAYER_ACTIVITY: return "EVENT_PLAYER_ACTIVITY";
    case EVENT_TRIO_A: return "EVENT_TRIO_A";
    case EVENT_DAMAGE: return "EVENT_DAMAGE";
    case EVENT_TRIO_B: return "EVENT_TRIO_B";
    case EVENT_TRIO_C: return "EVENT_TRIO_C";
    case EVENT_PENALTY_A: return "EVENT_PENALTY_A";
    case EVENT_PENALTY_B: return "EVENT_PENALTY_B";
    case EVENT_PENALTY_C: return "EVENT_PENALTY_C";
    case EVENT_PENALTY_D: return "EVENT_PENALTY_D";
    case EVENT_SCORE_A: return "EVENT_SCORE_A";
    case EVENT_BALANCE_SET: return "EVENT_BALANCE_SET";
    case EVENT_BALANCE_GAIN: return "EVENT_BALANCE_GAIN";
    case EVENT_BALANCE_SPEND: return "EVENT_BALANCE_SPEND";
    case EVENT_SCORE_B: return "EVENT_SCORE_B";
    case EVENT_TEAM_W: return "EVENT_TEAM_W";
    case EVENT_TEAM_L: return "EVENT_TEAM_L";
    case EVENT_TEAM_R: return "EVENT_TEAM_R";
    case EVENT_PAIR: return "EVENT_PAIR";
    // A new event constant also ends here, as null, until it gets a case of its own above.
    default: return nullptr;
  }
}

}  // namespace brindle
