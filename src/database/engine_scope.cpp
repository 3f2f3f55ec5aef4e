#include "database/engine_scope.h"

#include "base/iso_datetime.h"
#include "base/json_writer.h"

namespace quillrake::database {

namespace {

// The decision nodes name the scope's columns as the stats rows do, without an alias; the engine
// binds the hero itself and leaves game type and position to its fixed exclusions.
constexpr ScopeColumns DECISION_NODE_COLUMNS{
    .prefix = "", .player = "", .session_type = "", .position = ""};

}  // namespace

void check_stop(const StopCheck& should_stop) {
  if (should_stop && should_stop()) throw EngineCancelled();
}

detail::Conditions engine_conditions(const Scope& scope) {
  detail::Conditions out;
  out.add("session_type = 'cash'")
      .add("position <> 'BTN/SB'")
      .add("COALESCE(pf_raiser_pos, '') <> 'BTN/SB'")
      .add_all(scope_conditions(scope, DECISION_NODE_COLUMNS));
  return out;
}

std::string signature(const Scope& scope) {
  const auto text = [](const std::optional<std::string>& value) {
    return detail::given(value) ? base::Json(*value) : base::Json(nullptr);
  };
  const auto day = [](const std::optional<base::Date>& value) {
    return value ? base::Json(base::format_date(*value)) : base::Json(nullptr);
  };
  base::Json key = base::Json::array();
  key.push_back(scope.player);
  key.push_back(day(scope.d_from));
  key.push_back(day(scope.d_to));
  key.push_back(text(scope.stake));
  key.push_back(text(scope.site));
  return base::write_json(key, base::JSON_DATABASE);
}

}  // namespace quillrake::database
