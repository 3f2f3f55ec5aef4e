#pragma once

#include <QSize>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "models/hand.h"
#include "ui/web/bridge_host.h"
#include "ui/web/web_child.h"

// The hand replayer window: one hand, or a list of hands, replayed street by street in a child
// process of its own. The launch payload carries the hands; the child computes every step of
// every hand in advance, shows the page, stores the replayer settings the page changes and opens
// Hand Details windows.
namespace quillrake::ui::web::hand_replayer_web {

/// The window's identifier: its module name on the child's command line.
inline constexpr std::string_view IDENTIFIER = "hand_replayer_web";
/// Start of its page file's name.
inline constexpr std::string_view PAGE_PREFIX = "quillrake_hand_replayer_";
/// Logged with the trace when the child fails.
inline constexpr std::string_view FAILURE_MESSAGE = "Hand replayer window failed to open";
/// The module's logger, named "<layer>.<module>" like every module's.
inline constexpr std::string_view LOGGER = "ui.hand_replayer_web";

/// Content sizes (Qt sizes the client area, so no frame allowance).
inline constexpr QSize CONTENT_SIZE{980, 760};
inline constexpr QSize MINIMUM_SIZE{688, 617};
inline constexpr QSize DETAILS_SIZE{640, 620};

/// The launch payload: {"hero", "start_index", "hands"} with each hand in its JSON form.
base::Json launch_payload(std::span<const models::Hand> hands, std::string_view hero,
                          size_t start_index);

/// Opens a replayer for `hand_list` shown from `start_index` (the caller keeps it inside the
/// list), or for `hand` alone at index 0 when the list is empty. `hero` is the subject of the
/// list: its seat is marked, its cards shown and the preferred seat places it. Returns once the
/// child has started; throws std::runtime_error as launch() does.
void open_replayer_window(const models::Hand& hand, std::string_view hero,
                          std::span<const models::Hand> hand_list = {}, size_t start_index = 0);

/// The logo as "data:image/png;base64,..." from assets/qk_logo.png under the resource folder,
/// read at most once per process; empty text when the file does not exist.
const std::string& logo_data_uri();

/// JSON for the page's data: one line without blanks between elements (the payload of a long
/// list runs to megabytes), non-ASCII kept, every "<" as \u003c.
std::string page_data(const base::Json& value);

/// What the page draws its starting hand from before it has read the whole payload: every key
/// of `payload` but "hands", then "hand_count" (the number of hands) and "start_hand" (the entry
/// of the hand shown first, the start index kept inside the list; null without hands).
base::Json start_view(const base::Json& payload);

/// The page: the replayer template with the starting hand's title ("Hand Replayer" without
/// hands) escaped, the start view, the card back, the logo, the card colours, the chip tiers
/// and `payload`. The start view comes before the page's scripts and `payload` after them, so
/// the table is drawn while a long list is still being read.
std::string build_html(const base::Json& payload);

/// The Hand Details page of `hand`: its title escaped and its details as JSON.
std::string build_details_html(const models::Hand& hand);

/// The bridge of a replayer window. The page may call set_title(title),
/// set_setting(key, value, hand_index) and show_details(hand_index); the hands and the subject
/// stay as the window opened with them.
class ReplayerApi : public BridgeHost {
  Q_OBJECT

 public:
  ReplayerApi(std::vector<models::Hand> hands, std::string subject);

  /// Stores `value` through the setter of `key` ("hide_names", "show_known", "show_hero",
  /// "preferred_seat", "chips_in_bb") and returns the page payload of every hand shown from
  /// `hand_index`, built from the settings as now stored. Throws std::invalid_argument for an
  /// unknown key, a value of the wrong type or an index outside the list, base::ValueError for
  /// a seat that is no choice; nothing is stored then.
  base::Json set_setting(const std::string& key, const base::Json& value, long long hand_index);

  /// Opens a Hand Details window for the hand at `hand_index` (any number may be open).
  /// Any thread: the window is made on the UI thread.
  void show_details(long long hand_index);

  const std::vector<models::Hand>& hands() const { return hands_; }

 private:
  const models::Hand& hand_at(long long index) const;

  const std::vector<models::Hand> hands_;
  const std::string subject_;
};

/// The bridge of a Hand Details window: the page may call close().
class DetailsApi : public BridgeHost {
  Q_OBJECT

 public:
  DetailsApi();
};

/// What the child shows for a parsed launch payload: the page, the starting hand's title,
/// 980 x 760 px at least 688 x 617, and its ReplayerApi. Throws for a payload that is no
/// object, has no hands or holds a hand it cannot read.
ChildWindow child_window(const base::Json& payload);

/// The child's entry on the payload file at `payload_path`; returns the exit status once the
/// replayer and every Hand Details window it opened have closed. A failure is logged as
/// FAILURE_MESSAGE and thrown.
int run_from_cli(const std::string& payload_path);

}  // namespace quillrake::ui::web::hand_replayer_web
