// Which files of a folder the folder bar lists: the fax files, by name in
// natural order (NaturalNameLess: 1, 2, 20, case folded). The order the
// file system gives is no order a user can follow, and it changes as
// files are added. Raw files (any unknown extension) and files that are
// never faxes are left out.
#pragma once

#include <string>
#include <vector>

namespace quillon::folderbar {

std::vector<std::string> ListFaxFiles(const std::string& folder);

// Why the files of `folder` cannot be listed ("permission denied", "it no
// longer exists"), or empty when they can: an empty list alone does not
// tell an empty folder from one that could not be read.
std::string FolderReadProblem(const std::string& folder);

}  // namespace quillon::folderbar
