#!/usr/bin/env bash
# Screenshots of every screen in ru, en and pt, drawn by the real window offscreen from one script
# on the simulated clock. Usage: scripts/screenshots.sh [OUT_DIR [LOCALE...]]
# (default: build/screenshots, every locale)
# Writes OUT_DIR/<locale>/NN-<screen>.png; each locale starts on a fresh data folder. The pictures
# are not part of the repository. MAROWAY_BIN=path/to/maroway skips the build and uses that binary.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
shift $(( $# > 0 ? 1 : 0 ))
locales=("$@")
[ ${#locales[@]} -gt 0 ] || locales=(ru en pt)
for locale in "${locales[@]}"; do
  [[ "$locale" =~ ^(ru|en|pt)$ ]] || { echo "unknown locale: $locale (ru, en or pt)" >&2; exit 2; }
done
if [ -n "${MAROWAY_BIN:-}" ]; then  # an already built binary (another build folder)
  bin=$(realpath "$MAROWAY_BIN")
else
  scripts/deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target maroway
  bin=$PWD/build/default/apps/maroway/maroway
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# The import panel's drop: 21 files, copies of the pack's add-ons with a file that is no zip among
# them. The add-ons are built beside the binary (build/<preset>/packs/demo/addons).
addons=$(realpath -m "$(dirname "$bin")/../../packs/demo/addons")
[ -d "$addons" ] || { echo "no built add-ons in $addons" >&2; exit 2; }
drops() {
  local dir=$1/drop i=0 round path copy
  mkdir -p "$dir"
  printf 'not a zip' > "$dir/broken.mcpack"
  for round in 1 2 3 4; do
    for path in "$addons"/*; do
      i=$((i + 1))
      [ "$i" -eq 11 ] && echo "drop \"$dir/broken.mcpack\""
      copy=$dir/$(printf %02d "$i")-$(basename "$path")
      cp "$path" "$copy"
      echo "drop \"$copy\""
    done
  done
}

for locale in "${locales[@]}"; do
  mkdir -p "$out/$locale" "$scratch/$locale/games/com.mojang"
  # Slow networks keep the loading screen up long enough to be seen; the rest runs on filled ads.
  cat > "$scratch/$locale/screens.mwscript" <<SCRIPT
ads primary slow
ads secondary slow
wait 1.5
screenshot 01-consent.png
click ConsentScreen/settingsButton
wait 1
screenshot 02-consent-settings.png
click ConsentScreen/acceptButton
wait 2.5
screenshot 03-loading.png
ads primary fill
ads secondary fill
wait 6
expect active MainMenu
screenshot 04-main-menu.png
click MainMenu/languageBtn
wait 1
screenshot 05-language.png
click MainMenu/${locale}LangBtn
wait 1
click MainMenu/instructionsButton
wait 1.5
screenshot 06-help.png
click HelpScreen/closeButton
wait 1
expect ad interstitial
screenshot 07-interstitial.png
ad close
wait 1.5
click MainMenu/policyButton
wait 1.5
screenshot 08-privacy.png
click PrivacyScreen/closeButton
wait 1.5
click MainMenu/toModsButton
wait 1.5
screenshot 09-mods.png
click ModItem0
wait 1.5
screenshot 10-description.png
click AppDescription0/installButton
wait 1
screenshot 11-watch-ad.png
click WatchAdPopup/yesButton
wait 1.5
expect ad rewarded
wait 2
screenshot 12-rewarded.png
ad watch
wait 1.5
expect active InstallScreen
screenshot 13-install.png
click InstallScreen/installModManuallyButton
wait 0.05
screenshot 14-saving.png
wait until active InstallResultScreen
wait 1
screenshot 15-saving-result.png
click InstallResultScreen/backToModsButton
wait 0.5
ad close
wait 1.5
wait until visible ModSelection/ModItem0/installedMark
screenshot 16-mods-installed.png
back
wait 1.5
click MainMenu/myAddonsButton
wait 0.5
wait until hidden MyAddons/progress
wait 1
screenshot 17-my-addons.png
click MyAddons/Row1/removeButton
wait 0.5
screenshot 18-my-addons-remove.png
click MyAddonsRemovePopup/confirmNoButton
$(drops "$scratch/$locale")
wait until visible ImportPanel
wait until hidden ImportPanel/working
wait 0.5
screenshot 19-import-panel-end.png
scroll ImportPanel/resultList 0 1
wait 0.2
screenshot 20-import-panel-start.png
scroll ImportPanel/resultList 0 0.5
wait 0.2
screenshot 21-import-panel-refused.png
SCRIPT
  echo "== $locale"
  status=0
  (cd "$out/$locale" && "$bin" --script "$scratch/$locale/screens.mwscript" --locale "$locale" \
      --data-dir "$scratch/$locale/data" --games-dir "$scratch/$locale/games" >"$scratch/$locale/transcript.txt") ||
    status=$?
  if [ "$status" -ne 0 ]; then
    # 1: a screen was not where the script expected it (the pictures are still written); 2, 3: no run.
    grep -E "FAILED|error" "$scratch/$locale/transcript.txt" >&2 || true
    [ "$status" -eq 1 ] || exit "$status"
  fi
done
echo "Screenshots in $out/{$(IFS=,; echo "${locales[*]}")}/"
