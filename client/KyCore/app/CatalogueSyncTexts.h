#pragma once

namespace ky {

// What sets one download-only catalogue apart in synchronisation: the arguments of
// its folder group (the group's map keeps itself from the folder, nothing is
// uploaded, the service's map comes whole), the messages of a run, and the texts
// with which its owner saves and deletes the group's files.
struct CatalogueSyncTexts {
  // ----- the folder group
  const char* groupName;     // in requests: "SITES"
  const char* groupTag;      // XML tag of the group's map: "Sites"
  const char* groupItemTag;  // XML tag of one entry: "File"
  int chunkSize;             // objects per request
  bool allowRecurse;         // whether files in sub-folders count (and names may hold "/")

  // ----- the run's status and detail log
  const char* statusPhase1;  // "Checking site descriptions"
  const char* phase1Start;   // indent 0, when comparing begins
  const char* phase2Start;   // when transfers begin
  const char* nothingToDo;   // when the group has nothing to do
  const char* compared;      // phase 1 answered, transfers follow
  const char* identical;     // phase 1 answered, nothing differs
  const char* updated;       // phase 2 done
  const char* error;         // a request failed

  // ----- saving and deleting the group's files
  const char* noun;          // "site": "Saving site 'x' locally.", "Error deleting site 'x'"
  const char* deleteStatus;  // "Deleting local sites"
  const char* logNoun;       // "SITE": "CREATING SITE FOLDER ", "WRITING SITE FILE "
  const char* logDeleting;   // logged when a save replaced an older file: "DELETING SITE FILE "
};

}  // namespace ky
