/*
 * Builds an <svg> element by appending markup to one string: the constructor opens it, the shape
 * methods add to it in call order, and Finish closes it. Later shapes are painted over earlier
 * ones, so the order of calls matters. Nothing checks that groups are balanced, so each Group
 * needs its EndGroup before Finish.
 */
#include "report/svg.h"

#include <cmath>
#include <fmt/format.h>

#include "report/html_text.h"

namespace qxtrace {

std::string SvgNumber(double value) {
  // NaN and infinity have no form as an SVG number, so they become 0.
  if (!std::isfinite(value)) value = 0;
  // The decimal point stops the removal of zeros, so whole numbers keep theirs: "100.00" becomes
  // "100." and then "100", while "12.50" becomes "12.5".
  std::string text = fmt::format("{:.2f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A small negative value such as -0.001 is rounded to "-0.00" and arrives here as "-0".
  if (text == "-0") text = "0";
  return text;
}

Svg::Svg(std::string_view id, double width, double height, std::string_view label) {
  out_ += fmt::format(
      "<svg id=\"{}\" class=\"chart\" role=\"img\" aria-label=\"{}\" width=\"{}\" height=\"{}\" "
      "viewBox=\"0 0 {} {}\">\n",
      Escaped(id), Escaped(label), SvgNumber(width), SvgNumber(height), SvgNumber(width),
      SvgNumber(height));
}

void Svg::Rect(double x, double y, double width, double height, std::string_view cssClass,
               std::string_view attributes, std::string_view tooltip) {
  out_ +=
      fmt::format("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" class=\"{}\"", SvgNumber(x),
                  SvgNumber(y), SvgNumber(width), SvgNumber(height), Escaped(cssClass));
  if (!attributes.empty()) {
    // The blank separates these from the class attribute; the tag is still open at this point.
    out_ += ' ';
    out_ += attributes;
  }
  if (tooltip.empty()) {
    out_ += "/>\n";
    return;
  }
  out_ += "><title>";
  AppendEscaped(out_, tooltip);
  out_ += "</title></rect>\n";
}

void Svg::Text(double x, double y, std::string_view anchor, std::string_view cssClass,
               std::string_view text) {
  out_ += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"{}\" class=\"{}\">", SvgNumber(x),
                      SvgNumber(y), Escaped(anchor), Escaped(cssClass));
  AppendEscaped(out_, text);
  out_ += "</text>\n";
}

void Svg::Line(double x1, double y1, double x2, double y2, std::string_view cssClass) {
  out_ +=
      fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" class=\"{}\"/>\n", SvgNumber(x1),
                  SvgNumber(y1), SvgNumber(x2), SvgNumber(y2), Escaped(cssClass));
}

void Svg::Group(std::string_view attributes) {
  out_ += "<g ";
  out_ += attributes;
  out_ += ">\n";
}

void Svg::EndGroup() { out_ += "</g>\n"; }

std::string Svg::Finish() {
  out_ += "</svg>\n";
  // Moves the text out, so this has to be the last call on the object.
  return std::move(out_);
}

}  // namespace qxtrace
