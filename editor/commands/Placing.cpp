/*
 * Creates new objects in the active level of a circuit document, either drawn between two points
 * or placed from a menu, a dialog or a file. The methods that start an addition first ask the
 * document whether editing is refused, then build the object under a unique_ptr, so an early
 * return discards it. Drawn wires, lines and shapes add and record themselves and leave the
 * selection alone. Components, pictures, plots and file objects clear the selection and finish in
 * placed(). A wire whose phases need a choice is remembered between AddConnection and a later
 * AskPendingConnection.
 */
#include "editor/commands/Placing.h"

#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/MouseEditing.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/ObjectKinds.h"
#include "model/Plot.h"
#include "model/Template.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/USP.h"
#include "model/decorations/File.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Shape.h"
#include "services/MsgBoxes.h"
#include "services/gui/PictureImage.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace rz {

namespace {

// An unreadable file gives the same empty string as an empty one. Latin-1 turns each byte into one
// character, so the toLatin1 in OpenModelFile gets back exactly the bytes read here.
QString fileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// The path as given with its extension replaced.
QString withSuffix(const QString& path, const QString& ext)
{
    // A dot counts as the start of an extension only after the last separator of either style.
    // With ".sup", "a.b/model" becomes "a.b/model.sup" rather than "a.sup", and a path with
    // neither dot nor slash (both -1) just gets the extension appended.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return (dot > slash ? path.left(dot) : path) + ext;
}

// The file beside `path` with the same name and another extension, whatever
// the letter case of that extension on disk.
QString sibling(const QString& path, const QString& ext)
{
    // The lower-case spelling is tried first and wins when both exist. The result is empty when
    // neither does.
    for (const QString& e : {ext.toLower(), ext.toUpper()}) {
        const QString p = withSuffix(path, e);
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

// A new part lands on another when either holds the other's position in
// its bounds (three-phase lines, which cross other parts by nature, aside):
// its nodes would join those below without the user drawing a wire.
bool landsOnAnother(const TRorazodComp& placed, const TRorazodObjectList& level)
{
    if (placed.Class() == ObjClass::Line3)
        return false;
    const Rect mine = placed.GetBounds();
    for (int i = 0; i < level.Count(); ++i) {
        const auto* c = dynamic_cast<const TRorazodComp*>(level.GetItem(i));
        if (!c || c == &placed || c->Class() == ObjClass::Line3)
            continue;
        // Only positions are tested against bounds: two parts whose edges overlap while neither
        // position lies inside the other do not count.
        if (mine.Contains(c->GetPosition()) || c->GetBounds().Contains(placed.GetPosition()))
            return true;
    }
    return false;
}

} // namespace

QImage PlacingHost::PictureImage() const
{
    // A plain landscape: the picture a new picture object shows until its
    // dialog loads another.
    QImage img(96, 64, QImage::Format_RGB32);
    // An image constructed from a size and format holds uninitialised pixels, so the fill has to
    // come before the drawing.
    img.fill(QColor(200, 225, 250));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPoint(72, 16), 8, 8);
    p.setBrush(QColor(90, 150, 80));
    // The outline starts and ends in the two bottom corners, (0, 64) and (96, 64), so the closing
    // edge runs along the bottom of the 96 by 64 image.
    const QPoint hills[] = {{0, 64}, {0, 44}, {30, 26}, {55, 44}, {75, 34}, {96, 48}, {96, 64}};
    p.drawPolygon(hills, 7);
    return img;
}

// Callers pass a pointer they have released, and the list takes it over here. Each of them has
// cleared the selection beforehand, so the new object is what ends up selected. The object joins
// the list before the undo entry naming it is recorded.
void Placing::placed(TRorazodObject* obj, int undoKind, QPoint pointer)
{
    doc_.ActiveList->AddObject(obj);
    doc_.SelectList.Add(obj);
    doc_.UndoRedo->RecordAndCommit(undoKind, nullptr, obj);
    doc_.SetModified(true);
    doc_.Repaint();
    host_.RefreshMap();
    host_.MovePointer(pointer);
    doc_.SetEditMode(0);
}

// ---------------------------------------------------------------- drawn objects

bool Placing::MatchConnectionPhases(TRorazodConn& conn, int* askPhases)
{
    conn.Color = 0;
    uint32_t colour = 0;
    uint8_t offs = 0;
    int p[2];
    const QPoint ends[2] = {conn.End1, conn.End2};
    for (int i = 0; i < 2; ++i) {
        // An end that meets nothing useful keeps the wire's own count. Zero stands for undecided
        // and is settled after the loop.
        p[i] = conn.NumPhases;
        int part = 0;
        TRorazodObject* obj = nullptr;
        if (Locate(doc_, host_.Measure(), host_.NodeSizePct(), 0, ends[i], false, part, obj) != 2)
            continue;
        if (IsComponentClass(obj->Class())) {
            auto* c = static_cast<TRorazodComp*>(obj);
            // Part 0 is the component itself rather than one of its nodes, so it says nothing
            // about phases.
            if (part != 0) {
                const TNode* node = c->GetNode(part);
                // A short-circuited node counts as single-phase whatever its size. The lower bound
                // of 1 keeps a node from being mistaken for an undecided end.
                p[i] = node && node->ShortCir ? 1 : std::max(1, c->GetNodeNumPhases(part));
            }
        } else if (auto* w = dynamic_cast<TRorazodConn*>(obj)) {
            // Here too a stored 0 is read as one phase. When both ends lie on wires, the colour
            // and phase offset of the one at End2 win, because it is visited last.
            p[i] = w->NumPhases == 0 ? 1 : w->NumPhases;
            colour = w->Color;
            offs = w->PhaseOffs;
        }
    }
    // An undecided end takes the other end's count, and two undecided ends make a single-phase
    // wire. A wire started with 0 phases from a three-phase node into empty space has counts 3 and
    // 0, which become 3 and 3, so no question arises.
    if (p[0] == 0 && p[1] == 0)
        p[0] = 1;
    if (p[0] == 0)
        p[0] = p[1];
    if (p[1] == 0)
        p[1] = p[0];
    const int smaller = std::min(p[0], p[1]), larger = std::max(p[0], p[1]);
    if (p[0] == p[1]) {
        conn.NumPhases = uint8_t(p[0]);
        conn.Color = colour;
        conn.PhaseOffs = offs;
        return false;
    }
    // Unequal ends get a wire of the smaller count. Between 3 and 1 phases it has one phase,
    // askPhases becomes 3 and the result is true, since somebody must say which phase it carries.
    // Between 6 and 3 it has three phases and the result is false.
    conn.NumPhases = uint8_t(smaller);
    // Offset 0 means that no wire at an end supplied one, so the first phase is assumed.
    conn.PhaseOffs = offs == 0 ? 1 : offs;
    if (smaller == 1) {
        conn.Color = 0xFFFFFF;
        // The caption shows the assumed phase, for example "1", but a caption already present is
        // kept.
        if (conn.Caption.isEmpty() && conn.NumPhases != 3)
            conn.Caption = QString::number(conn.PhaseOffs);
        if (askPhases)
            *askPhases = larger;
        return true;
    }
    return false;
}

bool Placing::AddConnection(QPoint start, QPoint end, int phases)
{
    if (doc_.EditRefused())
        return false;
    auto conn = std::make_unique<TRorazodConn>(doc_.ActiveList);
    conn->ShowLabel = false;
    conn->Color = 0;
    // The count is stored in one byte: without the clamp, 256 would wrap to 0 and be taken as
    // undecided.
    conn->NumPhases = uint8_t(std::clamp(phases, 0, 255));
    // The ends are snapped before matching, because the lookup must use the points where the wire
    // will really end.
    conn->End1 = TGrafix::SnapPt(start, 10);
    conn->End2 = TGrafix::SnapPt(end, 10);
    int askPhases = 0;
    // Matching runs before the wire is added to the list, so the lookup concerns what already lies
    // at its ends.
    const bool ask = MatchConnectionPhases(*conn, &askPhases);
    conn->CapPos = QPoint(3, 3);
    TRorazodConn* wire = conn.release();
    doc_.ActiveList->AddObject(wire);
    doc_.Repaint();
    host_.RefreshMap();
    // The entry holds the wire itself: what its dialog settles later is
    // what undo takes away and redo brings back.
    doc_.UndoRedo->RecordAndCommit(ukNewConnection, nullptr, wire);
    doc_.SetModified(true);
    // A wire without a question also clears the pending one, so a question left from an earlier
    // wire is dropped. A true result tells the caller to follow up with AskPendingConnection.
    pendingWire_ = ask ? wire : nullptr;
    pendingPhases_ = askPhases;
    return ask;
}

bool Placing::AskPendingConnection()
{
    // The pending wire is cleared before anything else happens, so its question is put at most
    // once, even if the dialog leads back here.
    TRorazodConn* wire = std::exchange(pendingWire_, nullptr);
    // Undone, deleted or left behind in another level meanwhile: the wire
    // is no longer the user's to settle here.
    if (!wire || doc_.ActiveList->IndexOf(wire) < 0)
        return false;
    host_.EditConnection(*wire, pendingPhases_);
    doc_.Repaint();
    host_.RefreshMap();
    return true;
}

bool Placing::AddLine3(QPoint start, QPoint end, double length)
{
    if (doc_.EditRefused())
        return false;
    auto line = std::make_unique<TRorazodLine3>(doc_.ActiveList);
    const QPoint s = TGrafix::SnapPt(start, 10), e = TGrafix::SnapPt(end, 10);
    // The support file is loaded first. The end points then replace the placement it was given,
    // and the length is checked against the limits it brought.
    line->LoadSupport(QStringLiteral("LINE3.SUP"), s, true, true);
    line->SetEndPoint(1, s);
    line->SetEndPoint(2, e);
    try {
        line->SetDataValue(9, length);
    } catch (const std::exception&) {
        // A support file whose limits refuse the length keeps its default.
    }
    TRorazodLine3* placedLine = line.release();
    doc_.ActiveList->AddObject(placedLine);
    doc_.Repaint();
    host_.RefreshMap();
    doc_.UndoRedo->RecordAndCommit(ukNewComponent, nullptr, placedLine);
    doc_.SetModified(true);
    return true;
}

bool Placing::AddShape(int kind, QPoint start, QPoint end)
{
    if (doc_.EditRefused())
        return false;
    auto shape = std::make_unique<TRorazodShape>(doc_.ActiveList);
    shape->ShapeKind = uint8_t(kind);
    shape->SetPointCount(2);
    // Points are numbered from 1, and unlike the ends of wires and lines they are not snapped to
    // the grid.
    shape->SetPoint(1, start);
    shape->SetPoint(2, end);
    shape->PenColor = 0xFF0000;
    shape->PenStyle = 2;
    if (kind == TRorazodShape::skArrow) {
        shape->ArrowStyle1 = 0;
        shape->ArrowStyle2 = 3;
        shape->ArrowSize1 = 0;
        shape->ArrowSize2 = 6;
    } else {
        // Fill settings are written for the other kinds only. An arrow keeps what its constructor
        // gave it.
        shape->BrushStyle = 1;
        shape->FillColor = 0xFF0000;
        shape->Transparency = 255;
    }
    TRorazodShape* s = shape.release();
    doc_.ActiveList->AddObject(s);
    doc_.Repaint();
    host_.RefreshMap();
    doc_.UndoRedo->RecordAndCommit(ukNewShape, nullptr, s);
    doc_.SetModified(true);
    return true;
}

// ---------------------------------------------------------------- components

void Placing::AddComponentFromFile(const QString& supFile, const QString& extraName, bool standard)
{
    if (doc_.EditRefused())
        return;
    bool read = false;
    std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(doc_.Ui(), supFile, standard, read);
    // The read flag decides, not the pointer: a template that was not read successfully is not
    // placed.
    if (read)
        AddComponentFromTemplate(supFile, extraName, standard, t.get());
}

void Placing::AddComponentFromTemplate(const QString& supFile, const QString& extraName, bool standard,
                                       const TTemplate* t)
{
    if (doc_.EditRefused())
        return;
    // The template is checked first, so a missing one leaves the selection untouched. A refused
    // unselect stops the placement.
    if (!t || !doc_.UnselectAll())
        return;
    std::unique_ptr<TRorazodObject> made = CreateObject(ClassOfSupportKind(t->Kind), doc_.ActiveList);
    // The object stays owned by made until the cast shows it is a component. Otherwise it is
    // destroyed on return. After that, ownership passes to owned under the component type.
    auto* comp = dynamic_cast<TRorazodComp*>(made.get());
    if (!comp)
        return;
    made.release();
    std::unique_ptr<TRorazodComp> owned(comp);
    // A standard part stores just the bare support name, while any other keeps the path as given.
    comp->SupportName = standard ? TRorazodComp::BareSupportName(supFile) : supFile;
    comp->Id = extraName;
    const QPoint pos = doc_.GetPlacePoint();
    comp->Pos = pos;
    // A new component has no values of its own to keep; keeping "matching"
    // ones would also stop a MODELS component taking its model text.
    comp->ApplyTemplate(*t, true, true, true, false);
    // Kinds from ckSplitter to ckRefDEF, both included, are not marked. The rest are flagged as
    // unopened when the user wants the missing data warning.
    if ((comp->Kind < ckSplitter || comp->Kind > ckRefDEF) && settings_.NoDataWarning)
        comp->Unopened = true;
    // Asked before the part enters the list: answering anything but Yes destroys it and leaves no
    // undo entry, though the selection has already been cleared.
    if (landsOnAnother(*comp, *doc_.ActiveList) &&
        ShowMessageBox2(doc_.Ui(), QStringLiteral("Sub-circuits overlap."), QStringLiteral("OK to proceed?"),
                        DlgType::Warning, mbYesNo) != ModalResult::Yes)
        return;
    placed(owned.release(), ukNewComponent, pos);
}

void Placing::AddComponentFromMenu(const QString& itemName)
{
    if (doc_.EditRefused())
        return;
    static const QString letters = QStringLiteral("CMTU");
    // The length test comes first because it makes at(3) valid and leaves at least one character
    // for the name. In "popCxABC" the C is accepted, the fifth character is ignored, and "ABC.SUP"
    // is loaded.
    if (itemName.size() <= 5 || !itemName.startsWith(QLatin1String("pop")) || !letters.contains(itemName.at(3)))
        return;
    AddComponentFromFile(itemName.mid(5) + QStringLiteral(".SUP"), QString(), true);
}

void Placing::AddStandardComponent()
{
    if (doc_.EditRefused())
        return;
    QString name;
    // The selection hook is optional. Without it, or with no name chosen, nothing happens.
    if (host_.SelectStandardSupport && host_.SelectStandardSupport(name) && !name.isEmpty())
        AddComponentFromFile(name, QString(), true);
}

void Placing::OpenComponentFile()
{
    if (doc_.EditRefused())
        return;
    const QString file = doc_.Ui().openFileName(QStringLiteral("Open Component"), settings_.UspFileDir,
                                                QStringLiteral("Support file (*.sup)|*.sup|Any file (*.*)|*.*"));
    if (!file.isEmpty())
        AddComponentFromFile(file, QString(), false);
}

void Placing::OpenModelFile()
{
    if (doc_.EditRefused())
        return;
    const QString file = doc_.Ui().openFileName(
        QStringLiteral("Open Model"), settings_.ModFileDir,
        QStringLiteral("Model file (*.mod;*.sup)|*.mod;*.sup|Any file (*.*)|*.*"));
    if (file.isEmpty())
        return;
    // Upper-casing sends "x.mod" and "X.MOD" down the same branch. Each branch must deliver both a
    // template and the model text, whichever of the two files was picked.
    const QString ext = QFileInfo(file).suffix().toUpper();
    QString modelText;
    std::unique_ptr<TTemplate> t;
    bool read = false;
    if (ext == QLatin1String("MOD")) {
        modelText = fileText(file);
        const QString sup = sibling(file, QStringLiteral(".sup"));
        if (!sup.isEmpty()) {
            t = TTemplate::CreateFromFile(doc_.Ui(), sup, true, read);
        } else {
            if (!host_.ModStrToSup)
                return;
            t = std::make_unique<TTemplate>();
            // With no support file beside the model, the template is derived from the model text
            // itself.
            read = host_.ModStrToSup(modelText, *t);
        }
    } else if (ext == QLatin1String("SUP")) {
        t = TTemplate::CreateFromFile(doc_.Ui(), file, false, read);
        const QString mod = sibling(file, QStringLiteral(".mod"));
        if (!mod.isEmpty()) {
            modelText = fileText(mod);
        } else if (read) {
            // With no model file beside the support file, ModelDef.sup supplies the text and also
            // the kind. This is tried only after a successful read, since it writes into t.
            bool def = false;
            std::unique_ptr<TTemplate> modelDef =
                TTemplate::CreateFromFile(doc_.Ui(), QStringLiteral("ModelDef.sup"), true, def);
            if (def) {
                modelText = QString::fromLatin1(modelDef->Help);
                t->Kind = modelDef->Kind;
            }
        }
    } else {
        return;
    }
    if (!read || !t)
        return;
    // The model text travels in the template's help field, replacing any help that came with the
    // support file.
    t->Help = modelText.toLatin1();
    // Both names come from the picked file, so choosing either "m.mod" or "m.sup" gives "m.sup" as
    // support name and "m.mod" as the component's Id.
    AddComponentFromTemplate(withSuffix(file, QStringLiteral(".sup")), withSuffix(file, QStringLiteral(".mod")),
                             false, t.get());
}

void Placing::OpenPunchFile()
{
    if (doc_.EditRefused())
        return;
    if (!host_.PunchToLibrary)
        return;
    const QString pch = doc_.Ui().openFileName(QStringLiteral("Open Punch File"), settings_.UspFileDir,
                                               QStringLiteral("Punch file (*.pch)|*.pch|Any file (*.*)|*.*"));
    if (pch.isEmpty())
        return;
    // completeBaseName drops only the last extension: "cable.1.pch" becomes "cable.1.LIB" in the
    // result directory.
    const QString lib = doc_.ResultDir() + QFileInfo(pch).completeBaseName() + QStringLiteral(".LIB");
    PunchResult r;
    if (!host_.PunchToLibrary(pch, lib, r)) {
        ShowInformation(doc_.Ui(), QStringLiteral("Not able to convert the specified PCH to a Line/Cable LIB-file."));
        return;
    }
    const int n = r.Phases;
    // Up to 12 phases the support file is a standard one: a 3-phase line uses "LCC_L3.SUP". A
    // 15-phase line uses "LCC_L15.SUP" in the user's directory. The n < 13 passed to
    // CreateFromFile is the same boundary, so the two must change together.
    const QString s = (n > 12 ? settings_.UspFileDir : QString()) +
                      (r.IsLine ? QStringLiteral("LCC_L") : QStringLiteral("LCC_N")) + QString::number(n) +
                      QStringLiteral(".SUP");
    bool read = false;
    std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(doc_.Ui(), s, n < 13, read);
    if (!read) {
        ShowInformation2(doc_.Ui(),
                         QStringLiteral("No sup-file available for ") + QString::number(n) + QStringLiteral(" phases (") +
                             QFileInfo(s).fileName() + QStringLiteral(")."),
                         QStringLiteral("You can create your own under \"Objects|New User Specified\" menu."));
        return;
    }
    if (!doc_.UnselectAll())
        return;
    auto usp = std::make_unique<TRorazodUSP>(doc_.ActiveList);
    usp->ApplyTemplate(*t, true, true, true, false);
    // Type 7 embeds the punch file itself. Other types take the library the converter named, or
    // the requested one when it named none.
    QFile content(r.TypeNo == 7 ? pch : r.LibFile.isEmpty() ? lib : r.LibFile);
    if (content.open(QIODevice::ReadOnly))
        usp->DataString = content.readAll();
    if (r.TypeNo == 7)
        usp->UspMethod = 3;
    usp->Id = QFileInfo(lib).completeBaseName();
    usp->SupportName = usp->Standard ? QFileInfo(s).fileName().toUpper() : s;
    usp->Comment = r.TypeName.left(78);
    usp->UspParams = true;
    const QPoint pos = doc_.GetPlacePoint();
    usp->Pos = pos;
    // The length goes into the first data value only for a line whose template brought data. A
    // refused length leaves the template's value in place and the component is still added.
    if (r.IsLine && usp->DataCount() > 0) {
        try {
            usp->SetDataValue(1, r.Length);
        } catch (const std::exception&) {
        }
    }
    // Recorded and marked modified like every other new component, so that
    // Undo takes it away and closing asks to save it.
    placed(usp.release(), ukNewComponent, pos);
}

// ---------------------------------------------------------------- pictures, plots, files

void Placing::AddPicture()
{
    if (doc_.EditRefused())
        return;
    if (!doc_.UnselectAll())
        return;
    auto pict = std::make_unique<TRorazodPict>(doc_.ActiveList);
    const QPoint pos = doc_.GetPlacePoint();
    pict->Position = pos;
    pict->SetHidden(false);
    const QImage img = host_.PictureImage();
    pict->SetPicture(EncodePicture(img, PictureKind::Bitmap));
    // The width follows the image the host supplied, so a different default picture needs no
    // change here.
    pict->Width = uint16_t(img.width());
    // A new picture turns with the selection (its dialog's Rotate box).
    pict->PictFlag = 1;
    placed(pict.release(), ukNewPicture, pos);
}

void Placing::AddPlot()
{
    if (doc_.EditRefused())
        return;
    if (!doc_.UnselectAll())
        return;
    auto plot = std::make_unique<TRorazodPlot>(doc_.ActiveList);
    plot->SetPosition(doc_.GetPlacePoint());
    // The size a new chart is made with.
    plot->Width = kNewChartWidth;
    plot->Height = kNewChartHeight;
    // Bounds are taken after the size is set, because the pointer goes to the middle of the chart
    // instead of its place point. Edges at 100 and 300 put it at 200.
    const Rect b = plot->GetBounds();
    placed(plot.release(), ukNewPlot, QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
}

void Placing::AddFileObject(const QString& fileName)
{
    if (doc_.EditRefused())
        return;
    if (!doc_.UnselectAll())
        return;
    auto file = std::make_unique<TRorazodFile>(doc_.ActiveList);
    const QPoint pos = doc_.GetPlacePoint();
    file->Position = pos;
    file->SetHidden(false);
    // The icon made from an empty name is set first, so an object created without a file still has
    // a picture.
    file->SetPicture(FileIconPicture(QString()));
    file->Transparent = true;
    file->Width = uint16_t(kFileIconSize);
    if (!fileName.isEmpty()) {
        try {
            file->ImportFile(fileName, FileIconPicture);
        } catch (const EModelError& e) {
            // A failed import reports the message and discards the object before it reaches the
            // list or the undo record. Other exception types pass on to the caller.
            ShowError(doc_.Ui(), QString::fromUtf8(e.what()));
            return;
        }
    }
    placed(file.release(), ukNewFile, pos);
}

} // namespace rz
