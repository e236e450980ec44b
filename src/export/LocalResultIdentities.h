#pragma once

#include <functional>
#include <string>

namespace tessel {

class Database;
class GridRows;

// The ResultIdentity of each of rows, which are the local file's (their field fID), with the
// file's identity and each row's newest revision as they are now. Reads the file once, when
// called; the function it gives reads only rows, on their thread. Throws DatabaseError.
std::function<std::string(int row)> LocalResultIdentities(Database& local, const GridRows& rows);

}  // namespace tessel
