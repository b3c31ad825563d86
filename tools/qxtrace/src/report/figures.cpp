#include "report/figures.h"

#include <fmt/format.h>

namespace qxtrace {

std::string ShareOf(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "-";
  const std::uint64_t tenths = (part * 1000 + whole / 2) / whole;
  return fmt::format("{}.{}%", tenths / 10, tenths % 10);
}

std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
}

bool ChangeTenths(std::int64_t before, std::int64_t change, std::int64_t& tenths) {
  if (before <= 0) return false;
  const std::uint64_t whole = static_cast<std::uint64_t>(before);
  const std::uint64_t rounded = (Magnitude(change) * 1000 + whole / 2) / whole;
  tenths = change < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
  return true;
}

std::string ChangeShare(std::int64_t before, std::int64_t change) {
  std::int64_t tenths = 0;
  if (!ChangeTenths(before, change, tenths)) return "-";
  const std::uint64_t size = Magnitude(tenths);
  return fmt::format("{}{}.{}%", tenths > 0 ? "+" : tenths < 0 ? "-" : "", size / 10, size % 10);
}

std::string FormatSignedMillis(std::int64_t micros) {
  const std::uint64_t size = Magnitude(micros);
  return fmt::format("{}{}.{:03}", micros > 0 ? "+" : micros < 0 ? "-" : "", size / 1000, size % 1000);
}

std::string ShortenedText(const std::string& text, std::size_t limit, const char* ellipsis) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit) {
      return text.substr(0, i) + ellipsis;
    }
  }
  return text;
}

}  // namespace qxtrace
