#pragma once

#include <string_view>

namespace tarvik {

// Whether `candidate` (a file name without folder) is the name a sync engine gives a conflict
// copy of the file named `fileName` beside it:
//   Syncthing            <base>.sync-conflict-<yyyymmdd>-<hhmmss>-<device id>.<ext>
//   Nextcloud, ownCloud  <base> (conflicted copy <anything>).<ext>
//   Dropbox              <base> (<anything> conflicted copy <anything>).<ext>
// <base> and .<ext> are the file name's before and from its last dot (the whole name and nothing
// when it has none).
bool IsConflictCopyName(std::string_view fileName, std::string_view candidate);

}  // namespace tarvik
