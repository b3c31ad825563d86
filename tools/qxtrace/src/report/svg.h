// A small writer of inline SVG for the page's charts: shapes with a class
// (the page's style colours them, in light and dark schemes alike), texts
// escaped, numbers in a short fixed form. No style attributes, so the
// page's content security policy can forbid inline styles.
#pragma once

#include <string>
#include <string_view>

namespace qxtrace {

class Svg {
 public:
  // A chart `width` by `height` user units; `id` names it on the page and
  // `label` tells what it shows to a screen reader.
  Svg(std::string_view id, double width, double height, std::string_view label);

  // A rectangle. `attributes` are more attributes, written as given (the
  // caller escapes them: data-* values are numbers); `tooltip`, when not
  // empty, becomes its <title>.
  void Rect(double x, double y, double width, double height, std::string_view cssClass,
            std::string_view attributes = {}, std::string_view tooltip = {});
  // A text; `anchor` is "start", "middle" or "end".
  void Text(double x, double y, std::string_view anchor, std::string_view cssClass,
            std::string_view text);
  void Line(double x1, double y1, double x2, double y2, std::string_view cssClass);
  // Opens a group of shapes with these attributes (escaped by the caller);
  // EndGroup closes it.
  void Group(std::string_view attributes);
  void EndGroup();
  // Returns the finished <svg> element.
  std::string Finish();

 private:
  std::string out_;
};

// Returns `value` with at most two decimals and no trailing zeros: "12.5".
std::string SvgNumber(double value);

}  // namespace qxtrace
