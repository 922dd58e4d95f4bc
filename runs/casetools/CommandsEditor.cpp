/*
 * Lets the user edit the batch jobs in the settings through a list and three fields. Changes go
 * straight into settings_, and List is kept in step with the first BatchJobCount slots, so an
 * index means the same job in both. Init fills the list and comes first; after each action
 * setButtons works out which buttons apply.
 */
#include "runs/casetools/CommandsEditor.h"

#include "settings/Settings.h"

namespace rz {

void TCommandsEditor::showEntry(int i)
{
    if (i >= 0 && i < settings_.BatchJobCount) {
        const TBatchJob& j = settings_.BatchJobs[size_t(i)];
        Name = j.Name;
        Command = j.FileName;
        Parameter = j.Option;
    } else {
        Name.clear();
        Command.clear();
        Parameter = 0;
    }
}

void TCommandsEditor::setButtons()
{
    const bool any = settings_.BatchJobCount > 0 && Selected >= 0 && Selected < List.size();
    UpdateEnabled = DeleteEnabled = any;
    NewEnabled = settings_.BatchJobCount < kBatchJobSlots;
}

void TCommandsEditor::Init()
{
    // A count outside the slot range would make the loops here index past BatchJobs.
    settings_.BatchJobCount = std::clamp(settings_.BatchJobCount, 0, kBatchJobSlots);
    List.clear();
    for (int i = 0; i < settings_.BatchJobCount; ++i)
        List << settings_.BatchJobs[size_t(i)].Name;
    Selected = -1;
    if (!List.isEmpty()) {
        Selected = 0;
        CmdIdx = 0;
        showEntry(0);
    }
    setButtons();
}

void TCommandsEditor::Click(int index)
{
    if (index < 0 || index >= List.size())
        return;
    Selected = index;
    CmdIdx = index;
    showEntry(index);
    setButtons();
}

void TCommandsEditor::Update()
{
    if (Selected < 0 || Selected >= List.size() || Selected >= settings_.BatchJobCount)
        return;
    CmdIdx = Selected;
    List[CmdIdx] = Name;
    TBatchJob& j = settings_.BatchJobs[size_t(CmdIdx)];
    j.Name = Name;
    j.FileName = Command;
    j.Option = uint8_t(std::clamp(Parameter, 0, 4));
    setButtons();
}

void TCommandsEditor::New()
{
    if (settings_.BatchJobCount >= kBatchJobSlots)
        return;
    List << QStringLiteral("new");
    // Takes the first free slot and raises the count at once, as showEntry shows blanks for an
    // index at or above it.
    CmdIdx = settings_.BatchJobCount++;
    Selected = CmdIdx;
    settings_.BatchJobs[size_t(CmdIdx)] = TBatchJob{QStringLiteral("new"), QString(), 0};
    showEntry(CmdIdx);
    setButtons();
}

void TCommandsEditor::Delete()
{
    if (Selected < 0 || Selected >= List.size() || Selected >= settings_.BatchJobCount)
        return;
    CmdIdx = Selected;
    List.removeAt(CmdIdx);
    // Closes the gap: deleting job 1 of four copies 2 to 1 and 3 to 2, then slot 3 is reset.
    for (int i = CmdIdx; i + 1 < settings_.BatchJobCount; ++i)
        settings_.BatchJobs[size_t(i)] = settings_.BatchJobs[size_t(i + 1)];
    settings_.BatchJobs[size_t(settings_.BatchJobCount - 1)] = TBatchJob{};
    --settings_.BatchJobCount;
    // Shows the job that moved into the gap, or blanks after the last one, but with nothing
    // selected, so Update and Delete wait for a new Click.
    showEntry(CmdIdx);
    Selected = -1;
    setButtons();
}

} // namespace rz
