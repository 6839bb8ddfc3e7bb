// Makes the upgrade script files of the client from the readable scripts beside UpList.txt:
//   MakeUpList <UpList.txt> <script folder> <output folder>
// writes <output folder>/<file>.dat for every file that UpList.txt names, each a SQLite database
// with the table T_UPList, and <output folder>/.uplist.stamp. A table script that opens with
// "create table" runs only when the table is not there yet.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One line of the list without its file name. Order sorts the scripts and becomes the primary key
// of their rows; Source is a path below the script folder and is stored as written.
struct Script
{
    int Order = 0;
    std::string Stamp, Type, Object, Source;
};

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes of
// non-ASCII text can be where char is signed.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Binary mode keeps bytes and line ends as they are on disk, which leaves their conversion to
// crlf. A file that cannot be opened throws, and this ends the whole run.
std::string readFile(const fs::path &aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + aPath.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// CRLF line ends, as the scripts travel; a leading byte-order mark dropped.
std::string crlf(const std::string &aText)
{
    std::string out;
    size_t i = aText.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (; i < aText.size(); ++i) {
        // Every CR is dropped and one is put back before each LF, so mixed input comes out
        // uniform: "a\r\nb\n" becomes "a\r\nb\r\n".
        if (aText[i] == '\r')
            continue;
        if (aText[i] == '\n')
            out += '\r';
        out += aText[i];
    }
    return out;
}

// Puts the "if not exists" line before the first line that starts with "create table", in any case
// and after any indent. Later ones stay unguarded, since an "if" without a block covers one
// statement only. A text without such a line gains no guard. The added line ends in a bare LF, so
// crlf has to run after this.
std::string guarded(const std::string &aText, const std::string &aTable)
{
    std::istringstream in(aText);
    std::string line, out;
    bool done = false;
    while (std::getline(in, line)) {
        std::string t = line;
        t.erase(0, t.find_first_not_of(" \t"));
        if (!done && lower(t).rfind("create table", 0) == 0) {
            out += "if not exists(select 1 from sysobjects where name='" + aTable + "')\n";
            done = true;
        }
        out += line + "\n";
    }
    return out;
}

// SQLITE_DONE is what a finished insert returns from sqlite3_step. The message is that of the
// latest call on the connection, so check must come directly after the call it judges.
void check(int aRc, sqlite3 *aDb, const std::string &aWhat)
{
    if (aRc != SQLITE_OK && aRc != SQLITE_DONE)
        throw std::runtime_error(aWhat + ": " + sqlite3_errmsg(aDb));
}

// Builds the database under a temporary name and renames it at the end, so a failure halfway never
// leaves a partial file at aOut.
void writeFile(const fs::path &aOut, const std::vector<Script> &aScripts, const fs::path &aSources)
{
    const fs::path tmp = aOut.string() + ".tmp";
    // A leftover of an interrupted run would already hold T_UPList, and "create table" would fail
    // on it.
    fs::remove(tmp);
    sqlite3 *db = nullptr;
    if (sqlite3_open(tmp.string().c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + tmp.string());
    try {
        check(sqlite3_exec(db,
                           "create table T_UPList(i_UpOrderNo int not null primary key, s_Finally_UpTime varchar(20), "
                           "s_UpFileNM varchar(100), s_UpObject varchar(100), s_UpType varchar(10), m_UpTxt text)",
                           nullptr, nullptr, nullptr),
              db, "T_UPList");
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(db, "insert into T_UPList values(?1,?2,?3,?4,?5,?6)", -1, &st, nullptr), db, "insert");
        for (const Script &s : aScripts) {
            std::string text = readFile(aSources / s.Source);
            if (lower(s.Type) == "tb")
                text = guarded(text, s.Object);
            text = crlf(text);
            // A statement that has been stepped must be reset before it takes new values; on the
            // first round this does nothing.
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, s.Order);
            sqlite3_bind_text(st, 2, s.Stamp.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, s.Source.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, s.Object.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, s.Type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 6, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            // Two scripts of one file with the same Order violate the primary key here, and the
            // exception keeps the file from being renamed into place.
            check(sqlite3_step(st), db, "insert " + s.Source);
        }
        // SQLite refuses to close a connection that still has a prepared statement, so this comes
        // before sqlite3_close.
        sqlite3_finalize(st);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    fs::rename(tmp, aOut);
}

} // namespace

// Reads the whole list first, then writes one database per file name. Returns 2 for a wrong number
// of arguments, 1 for any failure on the way and 0 when all is written.
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: MakeUpList <UpList.txt> <script folder> <output folder>\n";
        return 2;
    }
    try {
        std::map<std::string, std::vector<Script>> files;
        std::istringstream list(readFile(argv[1]));
        std::string line;
        int lineNo = 0;
        while (std::getline(list, line)) {
            ++lineNo;
            // The first test also keeps the index of the second one valid, as a blank line has no
            // character to look at.
            if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
                continue;
            std::istringstream f(line);
            std::string file;
            Script s;
            // Fields are parted by blanks, so none can contain one. The second must be a number,
            // and text after the sixth is ignored.
            if (!(f >> file >> s.Order >> s.Stamp >> s.Type >> s.Object >> s.Source))
                throw std::runtime_error(std::string(argv[1]) + ":" + std::to_string(lineNo) + ": six fields expected");
            files[file].push_back(s);
        }
        const fs::path out = argv[3];
        fs::create_directories(out);
        for (auto &[file, scripts] : files) {
            std::sort(scripts.begin(), scripts.end(),
                      [](const Script &a, const Script &b) { return a.Order < b.Order; });
            writeFile(out / (file + ".dat"), scripts, argv[2]);
        }
        // Written last, so a run that throws earlier does not renew the stamp.
        std::ofstream(out / ".uplist.stamp") << files.size() << " files\n";
    } catch (const std::exception &e) {
        std::cerr << "MakeUpList: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
