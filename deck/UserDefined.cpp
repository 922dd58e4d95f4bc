/*
 * Turns one component whose model is a text of its own into deck cards. The writer settles whether
 * it has a user component or a line/cable, builds the file name, gets the text and stores it
 * unless it is embedded or belongs to the user. Then it resolves the include path and picks a card
 * form: Noda branches, type-94 branches, a parameter list or a plain insert. The card methods read
 * paths and model type from the object's fields, so they work only after Write has set them.
 * Failures leave as exceptions.
 */
#include "deck/UserDefined.h"
#include "deck/CardStream.h"

#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "common/AtomicFile.h"
#include "deck/ComponentFields.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/components/USP.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace rz {

namespace {

bool blankText(const QByteArray& text)
{
    // Control characters count as blank, and so does an empty text. Without the cast, a non-ASCII
    // byte would be negative where char is signed and pass for a blank.
    for (char ch : text)
        if (static_cast<unsigned char>(ch) > 0x20)
            return false;
    return true;
}

// A part of a file name taken from the component: it must keep the file in
// the run's folder.
bool leavesFolder(const QString& part)
{
    // Any pair of dots is refused, so A..B fails as well as ../A.
    return part.contains(u'/') || part.contains(u'\\') || part.contains(QLatin1String(".."));
}

// One object serves one component and one call of Write, and borrows both streams, so it must not
// outlive them.
class UserDefWriter : public TComponentFields {
public:
    UserDefWriter(TZodFile& z, TRorazodComp& c, TCardStream& f, TCardStream& sw, bool autoPath, int knt)
        : TComponentFields(z, c), f_(f), sw_(sw), autoPath_(autoPath), knt_(knt)
    {
        // Paths are joined by plain concatenation, so aResultDir must already end in a separator.
        // Run 3 adds the subfolder 3/, run 0 adds nothing.
        folder_ = z.aResultDir;
        if (knt > 0)
            folder_ += QString::number(knt) + u'/';
    }

    void Write()
    {
        TRorazodComp& c = Comp();
        if (c.Kind == ckLibRef)
            return;
        const QString name = QString::fromStdString(ExtractBaseName(c.Id.toStdString()));
        if (leavesFolder(name))
            Fail("the name " + c.Id + " would place a file outside the run's folder");
        usp_ = dynamic_cast<TRorazodUSP*>(&c);
        if (c.Kind == ckLcc || c.Kind == ckLccReference) {
            if (Zod().Writers.LineCable)
                lcc_ = Zod().Writers.LineCable(c);
            if (!lcc_)
                ThrowMissingWriter("LineCable", &c);
            // From here on at most one of lcc_ and usp_ is set, and the later tests rely on that.
            usp_ = nullptr;
        }
        QString file;
        if (lcc_) {
            // A template leaves before the counter moves, so it uses up no file number.
            if (lcc_->Template())
                return;
            const int number = ++Zod().NumLCC;
            // As the second line/cable, an ordinary component named L ends in L2.pch. A reference
            // ends in L_2.pch, or in L_AB.pch when its identifier is AB.
            QString tail = QString::number(number);
            if (c.Kind == ckLccReference) {
                const QString useAs = lcc_->UseAs().trimmed();
                if (leavesFolder(useAs))
                    Fail("the file identifier " + useAs + " would place a file outside the run's folder");
                tail = u'_' + (useAs.isEmpty() ? tail : useAs);
            }
            file = Zod().Options().LCCPrefix.trimmed() + name + tail + QStringLiteral(".pch");
            modelType_ = lcc_->GetLCCData().ModelType;
        } else if (usp_) {
            file = Zod().Options().USPPrefix.trimmed() + name + QStringLiteral(".lib");
        } else {
            return;
        }
        // Only the file's own name loses its blanks; the folder stays as it is.
        file.replace(u' ', u'_');
        // The joined name is tested again because the prefix has not been checked yet, and because
        // two parts that each touch with a single dot form a pair only once joined.
        if (leavesFolder(file))
            Fail("the file name " + file + " would place a file outside the run's folder");
        path_ = folder_ + file;

        QByteArray text = c.DataString;
        // Noda and fitted models use DataString unchanged. For the others GetNodeNames also
        // advances the shared dummy-node counter, so components numbered later continue after this
        // one.
        if (lcc_ && modelType_ != 3 && modelType_ != 5) {
            QByteArray named;
            if (!lcc_->GetNodeNames(Zod().FLCCDummyNode, named) && Zod().Ui())
                ShowError(*Zod().Ui(), "Error when updating pch file " + path_);
            text = named;
        }
        const bool embedded = lcc_ && lcc_->Embed() && modelType_ != 3 && modelType_ != 5;
        const bool userFile = usp_ && (usp_->UspMethod == 2 || usp_->UspMethod == 3);
        // With a blank text nothing is written, and a file of that name from before stays in
        // place.
        if (!blankText(text) && !embedded && !userFile)
            writeFile(path_, text);
        // The path is empty when the user cancels the question in LibraryPath, or when there is no
        // user interface to ask it.
        include_ = Zod().LibraryPath(path_, autoPath_);
        if (include_.isEmpty())
            throw EDeckError("Empty include file name.");

        if (lcc_ && modelType_ == 3)
            nodaLine();
        else if ((lcc_ && modelType_ == 5) || (usp_ && usp_->UspMethod == 3))
            type94();
        else if (usp_)
            userInclude();
        else if (modelType_ == 0 || modelType_ == 1 || modelType_ == 2 || modelType_ == 4)
            lineInclude(text);
    }

private:
    // N(p, n): the deck name of node n for phase p.
    QString N(int p, int n) const { return Node(n, p); }
    int phases(int n) const { return Comp().GetNodeNumPhases(n); }
    // Nodes come in two equal halves, one for each end: with 6 nodes, node 2 is joined to node 5.
    int half() const { return Comp().NodeCount() / 2; }

    void writeFile(const QString& path, const QByteArray& bytes) const
    {
        try {
            common::writeFileAtomically(QFile::encodeName(path).toStdString(),
                                        std::string_view(bytes.constData(), size_t(bytes.size())));
        } catch (const std::exception& e) {
            throw EDeckError(("Unable to write " + path + ": " + QString::fromUtf8(e.what())).toStdString());
        }
    }

    // The name of a file on a card that has `lead` columns before it and
    // `reserve` after: the full name, or the name relative to the result
    // folder (the engine's working folder) when the folder holds a blank or
    // the card would pass column 80.
    QString onCard(const QString& path, int lead, int reserve) const
    {
        // With 10 columns before and 3 after, 67 characters fit. From 68 on the result folder is
        // cut off the front and the rest is tested again; a name that still fails stops the deck
        // instead of being shortened.
        const QString folder = path.left(path.lastIndexOf(u'/') + 1);
        if (!folder.contains(u' ') && lead + path.size() + reserve <= 80)
            return path;
        const QString& result = Zod().aResultDir;
        const QString relative = path.startsWith(result) ? path.mid(result.size()) : path;
        if (relative.contains(u' ') || lead + relative.size() + reserve > 80)
            Fail("the name of the file " + path + " does not fit on its card");
        return relative;
    }

    void nodaLine()
    {
        const TRorazodComp& c = Comp();
        const int s = c.NumPhases;
        // Code 48 is the digit 0, so conductor 3 starts its card with -3. The card stays open
        // here: WriteNodaTail ends the line and adds the file name only for ref 1.
        auto card = [&](int conductor, const QString& a, const QString& b, int ref) {
            f_.Write(u'-' + QChar(48 + conductor) + a + b);
            Zod().WriteNodaTail(ref, path_, f_);
        };
        if (c.Kind == ckLccReference && c.SinglePhaseIcon) {
            for (int k = 1; k <= s; ++k)
                card(k, N(1, k), N(1, k + s), k);
            return;
        }
        // Seven phases give two three-phase nodes and one single: conductors 1 to 6 lie on nodes 1
        // and 2, then n = 3 gives conductor 3 + 2 * 2 = 7. The product w * i is 1 for the first
        // conductor alone.
        const int groups = s / 3, h = half();
        for (int w = 1; w <= groups; ++w)
            for (int i = 1; i <= 3; ++i)
                card(3 * (w - 1) + i, N(i, w), N(i, w + h), w * i);
        for (int n = groups + 1; n <= groups + s % 3; ++n)
            card(n + 2 * groups, N(1, n), N(1, n + h), n);
    }

    void type94()
    {
        const TRorazodComp& c = Comp();
        const bool foreign = Zod().Options().ULMFMAvail;
        QString model = foreign ? QStringLiteral("ULMFM1NORT") : QStringLiteral("TLPDVFNORT");
        auto card = [&](const QString& a, const QString& b) {
            f_.WriteLine("94" + a + b + model);
            // Emptied after its first use, so the model name stands on the first branch card
            // alone.
            model.clear();
        };
        if (c.Kind == ckLccReference && c.SinglePhaseIcon) {
            for (int i = 1; i <= c.NumPhases; ++i)
                card(N(1, i), N(1, i + c.NumPhases));
        } else {
            for (int i = 1; i <= half(); ++i)
                for (int j = 1; j <= phases(i); ++j)
                    card(N(j, i), N(j, i + half()));
        }
        if (foreign) {
            // The NLINE card and the data file's name take the same number, which ties the two
            // together; change both or neither.
            const QString number = QString::number(c.AuxNumber);
            f_.WriteLine(" >DATA  NLINE " + (number + u'.').rightJustified(10));
            f_.WriteLine(" >DATA  CASE      " + IntToZeroPadded(knt_, 6));
            f_.WriteLine(QStringLiteral(" >DATA  STDMOD       0.0"));
            writeFile(folder_ + "ULMData" + number + ".dat", c.DataString);
        }
        f_.WriteLine(QStringLiteral(" >END"));
    }

    void userInclude()
    {
        // Both opening words fill 10 columns. That is the lead given to onCard and the starting
        // value of p.
        const TRorazodComp& c = Comp();
        const bool params = usp_->UspParams;
        const QString name = onCard(include_, 10, params ? 3 : 0);
        f_.Write((usp_->UspMethod == 0 ? QStringLiteral("$INCLUDE, ") : QStringLiteral("$INSERT,  ")) + name);
        // The columns used on the current line.
        qsizetype p = 10 + name.size();
        // The limit of 76 keeps room for the continuation mark of three columns. At p = 74 a
        // separator of 2 and a name of 6 would reach 82, so the line is closed and the name opens
        // a new one, with p = 4 + 6 = 10.
        auto put = [&](const QString& sep, const QString& next, const QString& arg) {
            p += sep.size() + arg.size();
            if (p <= 76) {
                f_.Write(sep + arg);
            } else {
                f_.WriteLine(QStringLiteral(" $$"));
                f_.Write(next + arg);
                p = next.size() + arg.size();
            }
        };
        if (params) {
            for (int n = 1; n <= c.NodeCount(); ++n) {
                const int count = phases(n);
                // With Usp3ph5 a node of several phases passes a single root name, padded with #,
                // in place of one name for each phase.
                const bool root = usp_->Usp3ph5 && count > 1;
                for (int k = 1; k <= (usp_->Usp3ph5 ? 1 : count); ++k) {
                    QString arg;
                    if (root) {
                        arg = c.GetNodeRawName(n).toUpper().trimmed().left(6).leftJustified(5, u'#');
                    } else {
                        arg = c.GetNodeName(n, k, false).trimmed().left(6).leftJustified(6, u'#');
                    }
                    put(QStringLiteral(", "), QStringLiteral("  , "), arg);
                }
            }
            for (int d = 1; d <= c.DataCount(); ++d) {
                // Up to three digits the value is R(d) set to the right; wider fields go through
                // DataFieldText.
                const int w = c.GetData(d)->Digits;
                const QString text = w <= 3 ? QString::number(R(d)).rightJustified(w)
                                            : Zod().DataFieldText(&c, w, false, d);
                put(QStringLiteral(","), QStringLiteral("  ,"), text);
            }
        }
        f_.EndLine();
    }

    void lineInclude(const QByteArray& text)
    {
        // Without a model (its making failed) the insert would name a file
        // that was never made, and the engine would stop far from the cause.
        if (blankText(text) && !QFileInfo::exists(path_))
            Fail(QStringLiteral("the line/cable model was not made, so there is no model file %1 to insert")
                     .arg(path_));
        if (lcc_->Embed())
            WriteTextLines(f_, text);
        else
            f_.WriteLine("$INSERT, " + onCard(path_, 9, 0));
        if (Key() == QLatin1String("LCC_EGM"))
            measuringSwitch();
        else if (carriesStroke())
            // Its stroke's measuring switch follows from the name alone.
            UnknownName("line/cable");
    }

    // Whether the component has the lightning stroke's data of "LCC_EGM".
    bool carriesStroke() const
    {
        const TData* item = Comp().GetData(4);
        return Comp().Kind == ckLcc && item && item->Name.get().compare(QLatin1String("I_stroke"), Qt::CaseInsensitive) == 0;
    }

    void measuringSwitch()
    {
        const TRorazodComp& c = Comp();
        const int w = lcc_->EgmStruckPhase(d(4), d(5), d(6), d(7), d(8));
        // The stroke must fall within the section: beyond its start d(10), and at most d(1)
        // further on.
        if (!(w > 0 && d(10) < d(9) && d(9) <= d(10) + d(1)))
            return;
        // The last node is the measuring switch's own, so 7 nodes leave 3 at each end. A stroke at
        // or past the middle moves the choice to the far end by adding that count.
        const int sending = (c.NodeCount() - 1) / 2;
        const int e = d(9) >= d(10) + d(1) / 2 ? sending : 0;
        QString struck;
        if (c.SinglePhaseIcon) {
            if (w <= sending)
                struck = N(1, w + e);
        } else {
            // Walks the nodes while s counts the phases passed. With nodes of 3 and 1 phases,
            // conductor 4 skips the first node and becomes phase 4 - 3 = 1 of the second.
            int s = 0;
            for (int n = 1; n <= sending && struck.isEmpty(); ++n) {
                if (s + phases(n) >= w)
                    struck = N(w - s, n + e);
                s += phases(n);
            }
        }
        if (struck.isEmpty()) {
            if (UiServices* ui = Zod().Ui())
                ShowMessageBox(*ui,
                               DeckComponentName(&c) + ": the stroke hits phase " + QString::number(w) +
                                   ", which the section's sending end does not have; no measuring switch is written",
                               DlgType::Warning, mbOK);
            return;
        }
        sw_.WriteLine("  " + N(1, c.NodeCount()) + struck + Blanks(40) + "MEASURING");
    }

    TCardStream& f_;
    TCardStream& sw_;
    bool autoPath_;
    int knt_;
    QString folder_;
    QString path_;
    QString include_;
    TRorazodUSP* usp_ = nullptr;
    std::unique_ptr<TDeckLineCable> lcc_;
    // Stays -1 unless a line/cable sets it.
    int modelType_ = -1;
};

} // namespace

void WriteUserDefined(TZodFile& z, TCardStream& userDef, TCardStream& sw, bool autoPath, int knt)
{
    TRorazodComp& c = *z.Cmp;
    // The writer object lives only inside this callback, and z.Cmp must point to the component
    // before the call.
    WriteListingOff(userDef, c.IsProtected(), [&] { UserDefWriter(z, c, userDef, sw, autoPath, knt).Write(); });
}

} // namespace rz
