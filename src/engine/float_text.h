// Numbers as text, the same on every toolchain we build with (the browser's standard library has
// no floating-point std::to_chars or std::from_chars).
//
// ShortestText writes what std::to_chars(first, last, value) writes: the fewest significant
// digits that read back as the same value (the nearest such text when several have that many),
// in fixed or scientific notation, whichever is shorter (fixed on a tie), and integers printed
// in full when fixed. "inf", "-inf", "nan" and "-0" as printf spells them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string ShortestText(double value);
std::string ShortestText(float value);

// Fixed notation with exactly `decimals` digits after the point, correctly rounded, as
// std::to_chars(first, last, value, std::chars_format::fixed, decimals) writes it.
std::string FixedText(double value, int decimals);

// The whole of `text` read as a number, as std::from_chars reads it: no leading space or '+',
// no hexadecimal. Nothing when the text is not a number or the number is out of range.
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace engine
