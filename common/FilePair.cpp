/*
 * Replaces two files of one folder so that a run stopped halfway can be completed later. PlacePair
 * writes a note naming each temporary file and its target, renames the first and then the second
 * into place, and removes the note. A note found on disk therefore marks a replacement that may be
 * unfinished. SettlePair reads it under the folder lock, renames what still waits in the same
 * order and removes the note last.
 */
#include "common/FilePair.h"

#include "common/FolderLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace common {

std::function<void(const char* step)> pairStepHook;

namespace {

constexpr const char* kNoteHead = "RZPAIR 1";
// A note names two files of one folder; anything longer is no note of ours.
constexpr std::streamsize kMaxNoteBytes = 8192;

void step(const char* name)
{
    if (pairStepHook)
        pairStepHook(name);
}

struct Member {
    std::string temp, target; // names within the folder
};

// A plain name of the folder: never a path that leads out of it.
bool plainName(const std::string& n)
{
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// The members a note names, or nothing when it is no note a writer of ours
// made (each temporary name is the writer's own of its target).
std::optional<std::vector<Member>> readNote(const std::filesystem::path& note)
{
    std::ifstream in(note, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is asked for, so that an oversized file shows in gcount.
    std::string text(static_cast<std::size_t>(kMaxNoteBytes) + 1, '\0');
    in.read(text.data(), kMaxNoteBytes + 1);
    if (in.gcount() > kMaxNoteBytes)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kNoteHead)
        return std::nullopt;
    std::vector<Member> members;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            return std::nullopt;
        Member m{line.substr(0, tab), line.substr(tab + 1)};
        // For the target "a.dat" the temporary name must begin with ".a.dat.tmp"; a note cannot
        // make SettlePair rename an unrelated file.
        if (!plainName(m.temp) || !plainName(m.target) || m.temp.rfind("." + m.target + ".tmp", 0) != 0)
            return std::nullopt;
        members.push_back(std::move(m));
    }
    if (members.size() != 2)
        return std::nullopt;
    return members;
}

bool present(const std::filesystem::path& p)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present.
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

} // namespace

std::filesystem::path PairNote(const std::filesystem::path& file)
{
    // "dir/run.dat" gives "dir/.run.pair". Dropping the extension lets either member lead to the
    // same note.
    return file.parent_path() / ("." + file.stem().string() + ".pair");
}

void PlacePair(AtomicFileWriter& first, AtomicFileWriter& second)
{
    const std::filesystem::path folder = first.file().parent_path();
    if (second.file().parent_path() != folder || first.file().stem() != second.file().stem()) {
        first.abandon();
        second.abandon();
        throw FileWriteError("Cannot place " + first.target().string() + " and " + second.target().string() +
                             " as one pair: they are not of one folder and name");
    }
    const std::filesystem::path note = PairNote(first.file());
    std::string text = std::string(kNoteHead) + "\n";
    for (const AtomicFileWriter* w : {&first, &second})
        text += w->tempPath().filename().string() + "\t" + w->file().filename().string() + "\n";
    step("note");
    try {
        // The note must be in place before the first rename, or a stop between the two renames
        // would leave nothing to finish from.
        writeFileAtomically(note, text);
    } catch (const FileWriteError&) {
        first.abandon();
        second.abandon();
        throw;
    }
    step("first");
    try {
        first.place();
    } catch (const FileWriteError&) {
        std::error_code ec;
        // The note goes before the second temporary is dropped, since a note outliving it would
        // promise a file that is gone.
        std::filesystem::remove(note, ec);
        second.abandon();
        throw;
    }
    step("second");
    try {
        second.place(true);
    } catch (const FileWriteError& e) {
        // The first file is already replaced, so there is no way back; the note is kept for
        // SettlePair to finish from.
        throw FileWriteError(std::string(e.what()) + "; " + first.target().string() +
                             " is new, and the new " + second.target().string() + " waits under the note " +
                             note.string() + " to be put in place when the pair is next read or written");
    }
    step("done");
    std::error_code ec;
    // A failure here is ignored: both members are in place, so SettlePair would find nothing
    // waiting and only remove the note.
    std::filesystem::remove(note, ec);
}

bool SettlePair(const std::filesystem::path& file, std::string* why, bool lockHeld)
{
    const std::filesystem::path note = PairNote(file);
    if (!present(note))
        return true;
    // Stays empty when the caller holds the lock; otherwise it is held until the function returns.
    std::optional<FolderLock> lock;
    if (!lockHeld)
        lock.emplace(file.parent_path());
    // Another reader may have completed it while this one waited.
    if (!present(note))
        return true;
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = "The files of " + file.string() + " are of a run stopped while it replaced them, and " + reason;
        return false;
    };
    const std::optional<std::vector<Member>> members = readNote(note);
    if (!members)
        return fail("its note " + note.string() + " is damaged: run it again");
    const std::filesystem::path folder = note.parent_path();
    // The writer renames in the note's order: once one member still waits,
    // every later one must wait too, or a file the replacement needs is gone.
    bool waiting = false;
    // Checked before any rename, so a refusal leaves the files as they were. First gone and second
    // waiting is a stop between the renames and passes; first waiting and second gone is refused;
    // both gone leaves only the note to remove.
    for (const Member& m : *members) {
        const bool here = present(folder / m.temp);
        if (waiting && !here)
            return fail("the new " + m.target + " is gone: run it again");
        waiting = waiting || here;
    }
    for (const Member& m : *members) {
        const std::filesystem::path temp = folder / m.temp;
        if (!present(temp))
            continue;
        // When this fails the note stays, so a later call can try again with the members that
        // still wait.
        if (std::rename(temp.c_str(), (folder / m.target).c_str()) != 0)
            return fail("the replacement cannot be completed: " + (folder / m.target).string() + ": " +
                        std::strerror(errno));
    }
    std::error_code ec;
    std::filesystem::remove(note, ec);
    if (ec)
        return fail("its note " + note.string() + " cannot be removed: " + ec.message());
    return true;
}

} // namespace common
