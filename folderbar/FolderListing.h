// Which files of a folder the folder bar lists: the fax files, in the
// order the file system gives them. Raw files (any unknown extension) and
// files that are never faxes are left out.
#pragma once

#include <string>
#include <vector>

namespace quillon::folderbar {

std::vector<std::string> ListFaxFiles(const std::string& folder);

}  // namespace quillon::folderbar
