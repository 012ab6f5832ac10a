// The outcome of a saving, with the same members as SavingScreenResult::SaveStatus. One copy lives
// in the global namespace for the bridges, one beside the saving popup.
#pragma once

enum class SavingResult { Successful = 0, Unsuccessful = 1, None = 2 };

namespace Maroway::UI::SavingScreen {

enum class SavingResult { Successful = 0, Unsuccessful = 1, None = 2 };

}  // namespace Maroway::UI::SavingScreen
