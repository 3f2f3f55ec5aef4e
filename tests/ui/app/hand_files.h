#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Hand-history text of our own for the import tests: short GGPoker hands in which the first
// seated player raises and takes the blinds.
namespace quillrake::test {

struct GgHand {
  std::string id;                    ///< the number after "RC" or "TM"
  std::vector<std::string> players;  ///< two or more; the first raises and wins
  bool tournament = false;
  int minute = 0;  ///< minutes after 20:00 on 2024-03-15, below 240
};

inline std::string two_digits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

inline std::string gg_hand_text(const GgHand& h) {
  const auto& p = h.players;
  const int hour = 20 + h.minute / 60;
  const std::string stamp =
      "2024/03/15 " + two_digits(hour) + ":" + two_digits(h.minute % 60) + ":00";
  std::string t;
  if (h.tournament) {
    t += "Poker Hand #TM" + h.id +
         ": Tournament #150000001, $9.20+$0.80 Hold'em No Limit - Level1(50/100) - " + stamp + "\n";
  } else {
    t += "Poker Hand #RC" + h.id + ": Hold'em No Limit ($0.05/$0.10) - " + stamp + "\n";
  }
  const std::string unit = h.tournament ? "" : "$";
  const auto money = [&](const std::string& cash, const std::string& chips) {
    return h.tournament ? chips : unit + cash;
  };
  t += "Table 'T1' 6-max Seat #1 is the button\n";
  for (size_t i = 0; i < p.size(); ++i) {
    t +=
        "Seat " + std::to_string(i + 1) + ": " + p[i] + " (" + money("10", "1000") + " in chips)\n";
  }
  t += p[1] + ": posts small blind " + money("0.05", "50") + "\n";
  t += p[p.size() > 2 ? 2 : 0] + ": posts big blind " + money("0.10", "100") + "\n";
  t += "*** HOLE CARDS ***\n";
  t += p[0] + ": raises " + money("0.20", "200") + " to " + money("0.30", "300") + "\n";
  for (size_t i = 1; i < p.size(); ++i) t += p[i] + ": folds\n";
  t += "Uncalled bet (" + money("0.20", "200") + ") returned to " + p[0] + "\n";
  const std::string pot = p.size() > 2 ? money("0.25", "250") : money("0.15", "150");
  // GGPoker writes the collection twice, before and after the showdown marker.
  t += p[0] + " collected " + pot + " from pot\n";
  t += "*** SHOWDOWN ***\n";
  t += p[0] + " collected " + pot + " from pot\n";
  t += "*** SUMMARY ***\n";
  t += "Total pot " + pot + " | Rake " + money("0", "0") + "\n";
  t += "Seat 1: " + p[0] + " (button) collected (" + pot + ")\n\n\n";
  return t;
}

/// Appends the hands to `path` (made with its folders when missing).
inline void append_hands(const std::filesystem::path& path, const std::vector<GgHand>& hands) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (const auto& h : hands) out << gg_hand_text(h);
}

/// `n` cash hands numbered from `first`, each seating `players`.
inline std::vector<GgHand> gg_hands(int first, int n, const std::vector<std::string>& players,
                                    bool tournament = false) {
  std::vector<GgHand> out;
  for (int i = 0; i < n; ++i) {
    out.push_back({std::to_string(first + i), players, tournament, (first + i) % 240});
  }
  return out;
}

}  // namespace quillrake::test
