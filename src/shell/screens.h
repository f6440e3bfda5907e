#pragma once
// The fixed screens: the banner at the top, the conversion panel beside it
// and the closing screen painted on the way out.
#include <string>
#include <string_view>

namespace shell {

void DrawBanner();
void DrawConversionPanel();
void DrawClosingScreen();

// The project's own lines of the banner and the closing screen, each of the
// width its place on the closing screen allows.
namespace maker {
inline constexpr std::string_view kName = "Rozodedu File Listings";             // 22
inline constexpr std::string_view kStreet = "Linux text screen";                // 17
inline constexpr std::string_view kTown = "Runs beside KELDORIN boards";        // 27
inline constexpr std::string_view kAuthorYears = "Rebuilt for Linux terminals in 2026";  // 35
inline constexpr std::string_view kRights = "All rights reserved";              // 19
inline constexpr std::string_view kCallBoard = "Call the project's own board: 555-0100.";  // 39
}  // namespace maker

}  // namespace shell
