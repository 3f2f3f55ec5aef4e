#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/json_writer.h"

// Building a web window's page from its template under web/ (compiled into the resources as
// ":/web/<file>", which pages reach as "quillrake:/web/<file>"). A template names its places as
// {{name}} (lower-case letters, digits and underscores); fill_template() replaces them all in one
// pass, so an inserted value is never searched for placeholders itself.
namespace quillrake::ui::web {

/// The Content-Security-Policy every page carries in a <meta http-equiv> tag of its head: no
/// network origin at all; scripts only inline in the page and from the resources (the
/// "quillrake:" scheme, web_resources.h), styles likewise, fonts and fetched data from the
/// resources, images from data: URIs.
inline constexpr std::string_view PAGE_CSP =
    "default-src 'none'; script-src 'unsafe-inline' quillrake:; style-src 'unsafe-inline' "
    "quillrake:; font-src quillrake:; connect-src quillrake:; img-src data:; base-uri 'none'; "
    "form-action 'none'";

/// Placeholder name -> the text put in its place (already escaped for where it stands).
using TemplateValues = std::map<std::string, std::string, std::less<>>;

/// `page` with every {{name}} replaced by its value, in one left-to-right pass. Throws
/// std::invalid_argument naming the placeholder when the template holds one without a value.
std::string fill_template(std::string_view page, const TemplateValues& values);

/// Text for an element's content: "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::string html_escape(std::string_view text);

/// Text for a quoted attribute as well: html_escape() plus '"' as "&quot;" and "'" as "&#x27;".
std::string html_escape_attribute(std::string_view text);

/// JSON for a page's script: one line, non-ASCII kept, every "<" as \u003c so no text inside
/// can close the script element.
std::string page_json(const base::Json& value);

/// The same with every non-ASCII character as a \u escape as well.
std::string page_json_ascii(const base::Json& value);

/// The UTF-8 text of a resource such as ":/web/range_grid.html". Throws std::runtime_error when
/// the resource does not exist.
std::string resource_text(std::string_view resource_path);

/// Creates "<prefix><random>.html" in the temporary folder as a new file readable and writable
/// by the user only, writes `page` into it and returns its path. Throws std::runtime_error.
std::filesystem::path write_page_file(std::string_view prefix, std::string_view page);

}  // namespace quillrake::ui::web
