/*
 * Runs small XML sessions through the Grosvenor parser and checks where a failure ends up. Trouble
 * with the file or its session-wide <general> block throws XmlParseError, while a bad round or
 * action inside one game becomes an entry under that game's code. The session helper wraps the XML
 * for a case, and file_error turns the exception into text to compare.
 */
#include "core/parsers/grosvenor_xml_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace quillrake::core::parsers {
namespace {

// With no games given the result is a session that has just its general block, enough for errors
// in that block.
std::string session(std::string_view general, std::string_view games = "") {
  return "<session><general>" + std::string(general) + "</general>" + std::string(games) +
         "</session>";
}

// Returns the message of the XmlParseError, or the text "no error" when parsing succeeds. Other
// exception types pass through and fail the test.
std::string file_error(const std::string& xml) {
  try {
    (void)parse_session_text(xml, "/hh/s.xml");
  } catch (const XmlParseError& e) {
    return e.what();
  }
  return "no error";
}

TEST(GrosvenorXmlFile, FailsAsAWholeWithItsMessage) {
  EXPECT_EQ(file_error("<session><game gamecode=\"1\"/></session>"),
            "No <general> block in /hh/s.xml");
  EXPECT_EQ(file_error(session("<tablesize>six</tablesize>")),
            "could not convert to a whole number: 'six'");
  // The quoted value is '0,04' without the pound sign: the sign is removed before the conversion,
  // and a decimal comma is refused.
  EXPECT_EQ(file_error(session("<bigblind>£0,04</bigblind>")),
            "could not convert to a number: '0,04'");
  // A file the client is still writing is not well-formed yet.
  EXPECT_NE(file_error("<session><general><tablename>A</tablename></general><game gamecode=\"1\">"),
            "no error");
  EXPECT_NE(file_error(""), "no error");
  // A file that cannot be opened ends in the same exception type as bad XML, so a caller needs one
  // handler.
  EXPECT_THROW((void)parse_session_file("/nonexistent/quillrake/none.xml"), XmlParseError);
}

TEST(GrosvenorXmlFile, LoadsNoDoctypeOrExternalEntity) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE session [<!ENTITY leak SYSTEM "
      "\"file:///etc/hostname\">]>\n" +
      session("<tablename>&leak;</tablename>",
              "<game gamecode=\"5\"><general><players/></general></game>");
  const auto result = parse_session_text(xml, "s.xml");
  ASSERT_EQ(result.hands.size(), 1u);
  // The reference stays as its literal text. The name of this machine here would mean the entity
  // had been loaded.
  EXPECT_EQ(result.hands[0].table_name, "&leak;");
}

TEST(GrosvenorXmlGame, RoundNumbersSortAsIntegersAndEmptyTextsAreAbsent) {
  // Game 7 writes round 10 first, yet its error names -1, so rounds are put in order before they
  // are read. In game 8 the action of round 1 has no type attribute, which is reported as an empty
  // type.
  const auto result = parse_session_text(
      session("<tablename></tablename><tablesize></tablesize><gametype></gametype>",
              "<game gamecode=\"7\"><general><startdate> </startdate><players>"
              "<player name=\"a\" seat=\"1\" chips=\"\"/></players></general>"
              "<round no=\"10\"/><round no=\"-1\"/></game>"
              "<game gamecode=\"8\"><general><players/></general>"
              "<round no=\"04\"><action no=\"2\" type=\"4\" player=\"b\" sum=\"\"/>"
              "<action no=\"10\" type=\"0\" player=\"a\"/></round>"
              "<round no=\"1\"><action no=\"1\" player=\"b\" sum=\"0\"/></round></game>"),
      "s.xml");
  EXPECT_EQ(result.errors,
            (std::vector<ParseErrorEntry>{{"7", "Unknown round number -1 in game 7"},
                                          {"8", "Unknown action type '' in game 8"}}));
  const auto ok = parse_session_text(
      session("",
              "<game gamecode=\"9\"><general><players>"
              "<player name=\"a\" seat=\"1\" chips=\"\"/></players></general>"
              "<round no=\"04\"><action no=\"10\" type=\"0\" player=\"a\"/>"
              "<action no=\"9\" type=\"4\" player=\"b\" sum=\"\"/></round></game>"),
      "s.xml");
  ASSERT_EQ(ok.hands.size(), 1u);
  const auto& h = ok.hands[0];
  EXPECT_EQ(h.game_type, "Texas Hold'em");
  EXPECT_EQ(h.players[0].stack, std::nullopt);
  EXPECT_EQ(h.played_at, std::nullopt);
  ASSERT_EQ(h.actions.size(), 2u);
  // Action 9 comes before action 10 although it is written second; compared as text, "10" would
  // come first. Round "04" reads as 4, the river, and the empty sum leaves the amount absent.
  EXPECT_EQ(h.actions[0], (models::Action{"RIVER", "b", "Check", std::nullopt}));
  EXPECT_EQ(h.actions[1].player, "a");
  EXPECT_EQ(h.invested.get("a"), 0.0);
  EXPECT_EQ(h.total_pot, 0.0);
}

}  // namespace
}  // namespace quillrake::core::parsers
