// How a saving (manual install) ended, as the installer plugin reported it.
#pragma once

namespace Maroway::UI::SavingScreenResult {

enum class SaveStatus { Successful = 0, Unsuccessful = 1, None = 2 };

}  // namespace Maroway::UI::SavingScreenResult
