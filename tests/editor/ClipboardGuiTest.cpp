// Circuit parts through the clipboard between two documents, and clipboard
// contents that are not ours or not sound.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/Clipboard.h"
#include "editor/UndoRedo.h"
#include "editor/oldformats/OldWriter.h"
#include "model/ComponentLibrary.h"
#include "model/decorations/Text.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <random>

namespace clipboard_gui_test {

using namespace rz;

namespace {

// A document with an undo history of its own, reached through the UndoCircuit interface. The
// history is built on this object, so doc and modified are declared before it and outlive it.
// Turning and flipping do nothing, as these tests record neither.
struct Window : UndoCircuit {
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    bool modified = false;
    TUndoRedo undo{*this, nullptr, nullptr, 10};

    TRorazodObjectList& UndoActiveList() override { return *doc.ActiveList; }
    TRorazodCustomList& UndoSelectList() override { return doc.SelectList; }
    double UndoZoom() const override { return 1; }
    bool UndoModified() const override { return modified; }
    void SetUndoModified(bool v) override { modified = v; }
    void UndoRotateSelection(int, QPoint) override {}
    void UndoFlipComponent(TRorazodComp&) override {}

    TRorazodText* addText(const QString& text, QPoint p, bool selected)
    {
        auto* t = new TRorazodText(doc.ActiveList);
        t->Text = text;
        t->Position = p;
        doc.ActiveList->AddObject(t);
        // Sets the object's own flag as well as the list entry, so that both tell of the same
        // selection.
        if (selected) {
            t->SetSelected(true);
            doc.SelectList.AddObject(t);
        }
        return t;
    }
    // The whole document as bytes; comparing two of these shows whether anything that is saved has
    // changed.
    QByteArray stream()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        doc.WriteProjectStream(b, false);
        return b.data();
    }
};

TEST(Clipboard, CopyInOneDocumentPasteInAnother)
{
    Window a, b;
    a.doc.ScrollToView({100, 200});
    a.addText("one", {150, 260}, true);
    a.addText("not copied", {0, 0}, false);
    a.addText("two", {170, 280}, true);
    ASSERT_TRUE(PutSelectionOnClipboard(a.doc));

    // Pasting keeps the distance from the view's corner, not the position. "one" lies at (150,
    // 260) in a view at (100, 200), that is (50, 60) inside it, so in a view at (1000, 2000) it
    // lands on (1050, 2060).
    b.doc.ScrollToView({1000, 2000});
    b.addText("there", {5, 5}, true);
    ASSERT_TRUE(PasteFromClipboard(b.doc, b.undo, true));
    ASSERT_EQ(b.doc.ActiveList->Count(), 3);
    ASSERT_EQ(b.doc.SelectList.Count(), 2);
    auto* one = static_cast<TRorazodText*>(b.doc.SelectList.GetItem(0));
    auto* two = static_cast<TRorazodText*>(b.doc.SelectList.GetItem(1));
    EXPECT_EQ(one->Text, "one");
    EXPECT_EQ(one->Position, QPoint(1050, 2060));
    EXPECT_EQ(two->Position, QPoint(1070, 2080));
    EXPECT_TRUE(one->Selected && two->Selected);
    // The text that was selected before the paste gives up its selection to the two pasted ones.
    EXPECT_FALSE(b.doc.ActiveList->GetItem(0)->Selected);
    // Both texts share one undo entry, so a single undo takes the count from 3 back to 1.
    EXPECT_EQ(b.undo.UndoCount(), 1);
    EXPECT_EQ(b.undo.UndoCaption(), "Undo Insert");
    b.undo.Undo();
    EXPECT_EQ(b.doc.ActiveList->Count(), 1);
}

TEST(Clipboard, CutCopyAndDuplicateCommands)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    // With nothing selected, copying and cutting both refuse.
    EXPECT_FALSE(doc.CopySelection());
    EXPECT_FALSE(doc.CutSelection());
    auto add = [&](const QString& s, QPoint p) {
        auto* t = new TRorazodText(doc.ActiveList);
        t->Text = s;
        t->Position = p;
        doc.ActiveList->AddObject(t);
        return t;
    };
    auto* a = add("a", {10, 10});
    auto* b = add("b", {100, 100});

    // Copying also lets the selection go and records that as an undo entry, which is why the text
    // must be added again before it is duplicated.
    doc.SelectList.Add(a);
    ASSERT_TRUE(doc.CopySelection());
    EXPECT_EQ(doc.SelectList.Count(), 0);
    EXPECT_EQ(doc.UndoRedo->UndoCaption(), "Undo Unselect");

    // The view has not moved: the copy lies exactly over the original.
    doc.SelectList.Add(a);
    ASSERT_TRUE(doc.DuplicateSelection());
    ASSERT_EQ(doc.ActiveList->Count(), 3);
    ASSERT_EQ(doc.SelectList.Count(), 1);
    auto* copy = static_cast<TRorazodText*>(doc.SelectList.GetItem(0));
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->Position, a->Position);
    EXPECT_EQ(doc.UndoRedo->UndoCaption(), "Undo Insert");
    EXPECT_TRUE(doc.IsModified);

    // The duplicate is still selected here; without this step it would be cut together with b.
    doc.UnselectAll();
    doc.SelectList.Add(b);
    ASSERT_TRUE(doc.CutSelection());
    EXPECT_EQ(doc.ActiveList->IndexOf(b), -1);
    EXPECT_EQ(doc.UndoRedo->UndoCaption(), "Undo Delete");
    ASSERT_TRUE(doc.PasteClipboard(true));
    ASSERT_EQ(doc.SelectList.Count(), 1);
    EXPECT_EQ(static_cast<TRorazodText*>(doc.SelectList.GetItem(0))->Text, "b");
    EXPECT_EQ(static_cast<TRorazodText*>(doc.SelectList.GetItem(0))->Position, QPoint(100, 100));
}

TEST(Clipboard, ZeroBytesAfterTheArchiveAreIgnored)
{
    Window a, b;
    a.addText("one", {10, 10}, true);
    ASSERT_TRUE(PutSelectionOnClipboard(a.doc));
    // Takes the bytes back from the clipboard, lengthens them by 64 zeros and puts them there
    // again, so the archive itself stays as the program wrote it.
    QByteArray bytes = ClipboardToStream(kCircuitMime);
    bytes.append(QByteArray(64, '\0'));
    StreamToClipboard(kCircuitMime, bytes);
    EXPECT_TRUE(InsertFromClipboard(b.doc, true));
    EXPECT_EQ(b.doc.ActiveList->Count(), 1);
}

TEST(Clipboard, WhatCannotBePastedChangesNothing)
{
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    QByteArray noise(300, '\0');
    for (auto& c : noise)
        c = char(rng());
    Window a;
    a.addText("one", {10, 10}, true);
    ASSERT_TRUE(PutSelectionOnClipboard(a.doc));
    QByteArray damaged = ClipboardToStream(kCircuitMime);
    // Exclusive or with a value other than zero is sure to change the byte, whatever it was; the
    // length stays the same.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);

    // A stream of the old form shorter than its header.
    auto old = ZipArchive::createEmpty("old", "old");
    // The length 6 is given because the literal holds a zero byte, where a plain C string would
    // end. Read low byte first, 0 and 5 make 5 * 256 = 1280, the version named in the table.
    old->setData(old->add("Rorazod project on clipboard.$$$"), QByteArray("ZEBP\x00\x05", 6) + QByteArray(200, '\0'));
    const QByteArray oldImage = old->image();

    // The field ours chooses the program's own format or plain text, and message tells whether an
    // error must be shown. Foreign text is turned down silently; data under our format that cannot
    // be read is reported.
    const struct { const char* name; QByteArray bytes; bool ours; bool message; } table[] = {
        {"other format only", "text", false, false},
        {"random bytes", noise, true, true},
        {"damaged archive", damaged, true, true},
        {"empty data", QByteArray(), true, true},
        {"version 1280", oldImage, true, true},
    };
    for (const auto& row : table) {
        Window b;
        b.addText("kept", {1, 1}, true);
        // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData(row.ours ? kCircuitMime : QStringLiteral("text/plain"), row.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        // Taken after the clipboard is filled and before the paste, so a difference can come only
        // from the paste.
        const QByteArray before = b.stream();
        EXPECT_FALSE(PasteFromClipboard(b.doc, b.undo, false)) << row.name;
        EXPECT_EQ(b.stream(), before) << row.name;
        EXPECT_EQ(b.undo.UndoCount(), 0) << row.name;
        EXPECT_EQ(b.doc.SelectList.Count(), 1) << row.name;
        const bool shown = b.ui.messages().join('\n').contains("Error pasting from clipboard.");
        EXPECT_EQ(shown, row.message) << row.name;
    }
    // An empty document has no selection to put on the clipboard.
    Window e;
    EXPECT_FALSE(PutSelectionOnClipboard(e.doc));
}

// A stream of the version-5 form, as older program versions put it on the
// clipboard, pastes through the real clipboard like a current one.
TEST(legacy_read, AVersion1280StreamOnTheClipboardPastes)
{
    // The texts need no selection, as the old writer is handed the whole list of the level.
    Window a;
    a.addText("old one", {40, 40}, false);
    a.addText("old two", {40, 80}, false);
    QByteArray stream;
    {
        // The buffer lives in a block of its own, so it is closed before the stream is packed into
        // the archive.
        QBuffer s(&stream);
        s.open(QIODevice::WriteOnly);
        WriteProjectStreamV5(a.ui, a.doc.Header, a.doc.Vars, *a.doc.ActiveList, QPoint(), s);
    }
    auto old = ZipArchive::createEmpty("old", "old");
    old->setData(old->add("Rorazod project on clipboard.$$$"), stream);
    auto* data = new QMimeData;
    data->setData(kCircuitMime, old->image());
    QGuiApplication::clipboard()->setMimeData(data);

    Window b;
    b.addText("kept", {1, 1}, true);
    ASSERT_TRUE(PasteFromClipboard(b.doc, b.undo, false)) << b.ui.messages().join('\n').toStdString();
    ASSERT_EQ(b.doc.ActiveList->Count(), 3);
    // The two pasted texts are the new selection; "kept" stays in the level but is no longer
    // selected.
    ASSERT_EQ(b.doc.SelectList.Count(), 2);
    EXPECT_EQ(static_cast<TRorazodText*>(b.doc.SelectList.GetItem(0))->Text, "old one");
    EXPECT_EQ(b.undo.UndoCount(), 1);
}

} // namespace

}  // namespace clipboard_gui_test
