#pragma once

#include "base/json_writer.h"
#include "models/hand.h"

namespace quillrake::models {

/// The Hand's JSON form (the replayer payload): the 26 fields in record order, players and actions
/// as objects keyed by their field names, `played_at` as ISO text ("2024-03-15T20:15:33") or
/// null, absent values as null. Write it with base::write_json.
base::Json hand_to_json(const Hand& hand);

/// Rebuilds a Hand from its JSON form field for field. A missing key or null keeps the field's
/// default. Throws base::ValueError for a value of the wrong type or a bad `played_at`.
Hand hand_from_json(const base::Json& json);

}  // namespace quillrake::models
