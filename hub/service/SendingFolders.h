// Whether the senders will ever see what the iPads upload: the sending thread looks for email
// and text requests in the folders emailFolder and textFolder (and their sub-folders), and the
// upload server stores every file below the Download folder (downloadDir). When the Download
// folder lies outside a folder that a sender scans, while that sender is on, the requests
// uploaded there are answered OK and never sent. Preferences says so at OK, and the hub logs
// it at start; the settings keep their meaning.
//
//   for (const UnscannedDownloads& u : unscannedDownloadFolders(settings)) log(unscannedDownloadsText(u));
#pragma once

#include "hub/core/HubSettings.h"

#include <QString>
#include <vector>

namespace tamsel::hub {

struct UnscannedDownloads {
    bool emails = true;      // the email sender's folder; false: the text sender's
    QString scannedFolder;   // the folder that sender scans, its tokens expanded (empty: none)
    QString downloadFolder;  // the folder every iPad's download folder lies in, expanded
};

// One entry per sender that is on and whose folder does not hold the Download folder (email
// first). A folder inside another through a symbolic link counts as inside.
std::vector<UnscannedDownloads> unscannedDownloadFolders(const CHubSettings& settings);

// What the operator and the log are told about one entry.
QString unscannedDownloadsText(const UnscannedDownloads& u);

}  // namespace tamsel::hub
