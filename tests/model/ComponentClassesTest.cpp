/*
 * Loads recorded object streams into a circuit's list and compares what comes back out, as bytes
 * and as XML, with what is expected. A loaded list is saved again and set against a golden file;
 * for XML it goes through toXml and fromXml, and xmlFields turns the class-specific fields of both
 * sides into text. The XML tests first call openLibraryFor, which puts support files in a
 * temporary library; that library is shared state outside the fixture, so TearDown closes it.
 * Other tests build single components by hand to check sameness, phase counts, editing dialogs and
 * the data upgrade.
 */
#include "ComponentFixture.h"

#include "model/ComponentLibrary.h"
#include "model/ObjectXml.h"
#include "model/Template.h"
#include "model/components/Bus3.h"
#include "model/components/COMTRADE.h"
#include "model/components/Line.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "model/components/Source.h"
#include "model/components/UM.h"
#include "model/components/USP.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <typeinfo>

namespace component_classes_test {

using namespace rz;
using namespace testsupport;
using test::gold;

namespace {

// The classes of the golden stream, in its order.
const std::vector<ObjClass> kGoldClasses = {
    ObjClass::Branch,   ObjClass::NLinBranch, ObjClass::Line,     ObjClass::LineRL,   ObjClass::LinePI,
    ObjClass::LineZ,    ObjClass::Switch,     ObjClass::StatSyst, ObjClass::Source,   ObjClass::IM,
    ObjClass::UM,       ObjClass::TorvaneI,   ObjClass::TACS,     ObjClass::TrfIdeal, ObjClass::SatTrafo,
    ObjClass::DiodeN,   ObjClass::LoadFlow,   ObjClass::ADD,      ObjClass::ThreePhase, ObjClass::MultiMass,
    ObjClass::USP,      ObjClass::Probe,      ObjClass::Line3,    ObjClass::Bus3,     ObjClass::SM,
    ObjClass::Model,    ObjClass::Type94,     ObjClass::COMTRADE,
};

// The fields each class adds to its XML element, as one text.
QString xmlFields(const TRorazodObject& o)
{
    // The blocks add nothing for a class they don't name, so such an object gives an empty text
    // and two of them compare equal here whatever their common data is. A field added to a class's
    // XML element needs its entry here, or this comparison will not notice its loss.
    QStringList f;
    if (const auto* u = dynamic_cast<const TRorazodUSP*>(&o))
        f << QString::number(u->UspParams) << QString::number(u->Usp3ph5) << QString::number(u->UspMethod);
    if (const auto* p = dynamic_cast<const TRorazodProbe*>(&o)) {
        f << QString::number(p->CaptureSteadyState) << QString::number(p->OnScreen)
          << QString::number(p->ScreenFormat) << QString::number(p->ScreenShow) << QString::number(p->CurrNode)
          << QString::number(p->FontSize) << QString::number(p->Precision) << QString::number(p->TimeOnScreen);
        for (int i = 1; i <= p->PhaseCount(); ++i)
            f << QString::number(p->GetMonitor(i));
    }
    if (const auto* l = dynamic_cast<const TRorazodLine3*>(&o))
        f << QString::number(l->ScaleI) << QString::number(l->ScaleS) << QString::number(l->Fontsize)
          << QString::number(l->Precision) << QString::number(l->LeftFlag) << QString::number(l->RightFlag)
          << QString::number(l->LeftSeq) << QString::number(l->RightSeq);
    if (const auto* b = dynamic_cast<const TRorazodBus3*>(&o))
        f << QString::number(b->PQOffset.x()) << QString::number(b->PQOffset.y()) << QString::number(b->PQUser)
          << b->PQText << QString::number(b->PQOnScreen) << QString::number(b->PQFontSize)
          << QString::number(b->PSColor);
    if (const auto* s = dynamic_cast<const TRorazodSM*>(&o)) {
        f << QString::number(s->MassCount());
        for (int i = 1; i <= s->MassCount(); ++i)
            f << QStringLiteral("%1%2%3")
                     .arg(s->GetMassOutput(i).Angle)
                     .arg(s->GetMassOutput(i).Speed)
                     .arg(s->GetMassOutput(i).Torque);
    }
    // Type94 objects pass here too, since they are TRorazodModel with another ModelVariant.
    if (const auto* m = dynamic_cast<const TRorazodModel*>(&o))
        f << QString::fromLatin1(m->RecordText) << m->UseAs.text();
    return f.join(QLatin1Char('|'));
}

class ComponentClasses : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs before dir is destroyed, so the library is closed while its file still exists.
        // Clearing the name as well keeps the next test from starting with a path into a deleted
        // directory.
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }

    // A library holding a support file for every component of the list,
    // under the name its XML element gives, made from the component itself.
    void openLibraryFor(const TRorazodCustomList& list)
    {
        const QString lib = QString::fromStdString((dir.path() / "Rorazod.scl").string());
        auto a = ZipArchive::createEmpty(lib);
        QStringList done;
        for (int i = 0; i < list.Count(); ++i) {
            const auto* c = dynamic_cast<const TRorazodComp*>(list.GetItem(i));
            QString name = TRorazodComp::BareSupportName(c->SupportName);
            // User-specified components of a kind other than 24 share the one entry USERDEF.
            if (c->Class() == ObjClass::USP && c->Kind != 24)
                name = QStringLiteral("USERDEF");
            // The first component with a name supplies its support file; later ones with the same
            // name use that entry.
            if (done.contains(name))
                continue;
            done << name;
            TTemplate t;
            t.AssignFromComp(c);
            t.Standard = 1;
            a->setData(a->add((name + QStringLiteral(".sup")).toLatin1()), t.SaveToData());
        }
        // The archive has to be on disk before OpenComponentLibrary is given its path. ASSERT_TRUE
        // returns from this function alone, and it requires the function to be void.
        a->saveToFile(lib);
        ASSERT_TRUE(OpenComponentLibrary(lib));
    }

    static QByteArray toXml(const TRorazodCustomList& list)
    {
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("circuit"));
        WriteObjectListXml(list, w);
        w.writeEndElement();
        w.writeEndDocument();
        return xml;
    }

    static XmlLoadReport fromXml(test::TestCircuit& c, const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        // Moves the reader onto the root element, so the call is needed and not just a check.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(r.readNextStartElement());
        XmlLoadReport report;
        ReadObjectListXml(c.list, r, kObjectStreamVersion, nullptr, report);
        return report;
    }

    TempDir dir;
};

} // namespace

TEST_F(ComponentClasses, GoldenRecordsOfEveryClassReadAndWrittenBackByteForByte)
{
    test::TestCircuit c;
    const QByteArray in = gold("classes.bin");
    ASSERT_EQ(test::loadStream(in, c.list), QString());
    ASSERT_EQ(c.list.Count(), int(kGoldClasses.size()));
    for (int i = 0; i < c.list.Count(); ++i) {
        const TRorazodObject& o = *c.list.GetItem(i);
        EXPECT_EQ(o.Class(), kGoldClasses[size_t(i)]) << i;
        EXPECT_FALSE(IsPlaceholder(o)) << ObjClassName(o.Class()).toStdString();
        // typeid compares the exact class, so an object that came back as the plain base class
        // fails even if its Class() is right.
        EXPECT_NE(typeid(o), typeid(TRorazodComp)) << ObjClassName(o.Class()).toStdString();
    }
    EXPECT_EQ(test::saveStream(c.list).toHex().toStdString(), in.toHex().toStdString());

    // The positions from here on are those of kGoldClasses counted from 0: 20 is USP, 21 Probe,
    // and so on to 26, Type94. The casts are to references, so a wrong class throws std::bad_cast
    // instead of giving null. Inserting a class into the golden stream shifts these numbers.
    const auto& usp = dynamic_cast<const TRorazodUSP&>(*c.list.GetItem(20));
    EXPECT_TRUE(usp.UspParams);
    EXPECT_EQ(usp.UspMethod, 2);
    const auto& probe = dynamic_cast<const TRorazodProbe&>(*c.list.GetItem(21));
    ASSERT_EQ(probe.PhaseCount(), 3);
    EXPECT_TRUE(probe.GetMonitor(1));
    EXPECT_FALSE(probe.GetMonitor(2));
    EXPECT_DOUBLE_EQ(probe.GetAngle(3), -240.0);
    const auto& line = dynamic_cast<const TRorazodLine3&>(*c.list.GetItem(22));
    EXPECT_EQ(line.RightText, "S:");
    EXPECT_EQ(line.GetEndPoint(2), QPoint(300, 100));
    EXPECT_DOUBLE_EQ(line.End2Values[11], 23.0);
    EXPECT_EQ(dynamic_cast<const TRorazodBus3&>(*c.list.GetItem(23)).PQText, "10-j5");
    const auto& sm = dynamic_cast<const TRorazodSM&>(*c.list.GetItem(24));
    ASSERT_EQ(sm.MassCount(), 2);
    EXPECT_EQ(sm.GetMassOutput(2), (MassOutputType{false, true, false}));
    const auto& model = dynamic_cast<const TRorazodModel&>(*c.list.GetItem(25));
    EXPECT_EQ(model.UseAs.text(), "flt");
    EXPECT_EQ(model.WriteText, "1,2,3");
    EXPECT_EQ(model.GetModelName(), "flt");
    EXPECT_EQ(dynamic_cast<const TRorazodModel&>(*c.list.GetItem(26)).ModelVariant, 1);
}

TEST_F(ComponentClasses, OlderLayoutsLoadIntoTheCurrentOne)
{
    // Version 7.4: no record lengths, no user-specified method; 7.2: no
    // recorder time multiplier.
    for (auto [in, want] : {std::pair{"classes74.bin", "classes74_current.bin"},
                            std::pair{"comtrade72.bin", "comtrade72_current.bin"}}) {
        test::TestCircuit c;
        ASSERT_EQ(test::loadStream(gold(in), c.list), QString()) << in;
        // Saving writes the current layout whatever layout was read, so the result is compared
        // with a second golden file and not with the input.
        EXPECT_EQ(test::saveStream(c.list).toHex().toStdString(), gold(want).toHex().toStdString()) << in;
    }
    test::TestCircuit c;
    ASSERT_EQ(test::loadStream(gold("classes74.bin"), c.list), QString());
    const auto& usp = dynamic_cast<const TRorazodUSP&>(*c.list.GetItem(0));
    // The 7.4 stream has no such value, so it has to come out as 0.
    EXPECT_EQ(usp.UspMethod, 0);
    EXPECT_EQ(dynamic_cast<const TRorazodProbe&>(*c.list.GetItem(1)).PhaseCount(), 2);
}

TEST_F(ComponentClasses, CountsBeyondTheStreamAreRefused)
{
    for (auto [file, what] : {std::pair{"bad_probe_phases.bin", "TRorazodProbe # 1"},
                              std::pair{"bad_sm_masses.bin", "TRorazodSM # 1"}}) {
        test::TestCircuit c;
        const QString msg = test::loadStream(gold(file), c.list);
        EXPECT_TRUE(msg.contains(QLatin1String(what))) << msg.toStdString();
        EXPECT_EQ(c.list.Count(), 0);
    }
}

TEST_F(ComponentClasses, CloneMakesTheSameClassWithTheSameRecord)
{
    test::TestCircuit c;
    ASSERT_EQ(test::loadStream(gold("classes.bin"), c.list), QString());
    for (int i = 0; i < c.list.Count(); ++i) {
        const TRorazodObject& o = *c.list.GetItem(i);
        // The copy belongs to the unique_ptr and is not in the list, though its OwnerList still
        // equals that of the original.
        const std::unique_ptr<TRorazodObject> copy = o.Clone();
        EXPECT_EQ(typeid(*copy), typeid(o)) << i;
        EXPECT_EQ(copy->OwnerList, o.OwnerList);
        EXPECT_EQ(test::record(*copy), test::record(o)) << ObjClassName(o.Class()).toStdString();
        EXPECT_TRUE(copy->SameAs(o)) << i;
    }
}

TEST_F(ComponentClasses, XmlOfEveryClassIsWellFormedAndReadsBackItsFields)
{
    test::TestCircuit c;
    ASSERT_EQ(test::loadStream(gold("classes.bin"), c.list), QString());
    openLibraryFor(c.list);
    const QByteArray xml = toXml(c.list);
    writeFile(dir.path() / "c.xml", xml.toStdString());
    std::string out;
    // A second XML parser judges the output, so the check doesn't rest on Qt's reader accepting
    // what Qt's writer made. xmllint has to be installed for the test to pass.
    EXPECT_EQ(runCommand({"xmllint", "--noout", (dir.path() / "c.xml").string()}, &out), 0) << out;

    test::TestCircuit back;
    const XmlLoadReport report = fromXml(back, xml);
    EXPECT_EQ(report.FailedElements, 0);
    EXPECT_TRUE(report.LeftOut.isEmpty()) << report.LeftOut.join(',').toStdString();
    ASSERT_EQ(back.list.Count(), c.list.Count());
    for (int i = 0; i < c.list.Count(); ++i) {
        const auto& was = dynamic_cast<const TRorazodComp&>(*c.list.GetItem(i));
        const TRorazodObject& now = *back.list.GetItem(i);
        EXPECT_EQ(now.Class(), ClassOfSupportKind(was.Kind)) << i;
        EXPECT_EQ(xmlFields(now).toStdString(), xmlFields(was).toStdString()) << ObjClassName(was.Class()).toStdString();
    }
}

TEST_F(ComponentClasses, MissingClassElementFailsTheComponent)
{
    test::TestCircuit c;
    ASSERT_EQ(test::loadStream(gold("classes.bin"), c.list), QString());
    openLibraryFor(c.list);
    const QString xml = QString::fromUtf8(toXml(c.list));
    for (const char* pattern : {"<USP [^>]*/>", "<probe [^>]*>.*?</probe>", "<Right [^>]*/>", "<BUS3 [^>]*>[^<]*</BUS3>",
                                "<SM [^>]*>.*?</SM>", "<Model [^>]*>[^<]*</Model>"}) {
        // With this option the dot also matches line breaks, so .*? can span the lines of the
        // formatted XML; being lazy, it stops at the first closing tag and takes out one element
        // at a time.
        const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::DotMatchesEverythingOption);
        int removed = 0;
        for (auto it = re.globalMatch(xml); it.hasNext(); it.next())
            ++removed;
        // Without a match nothing would be damaged, and 0 failures against 0 removals would pass.
        ASSERT_GT(removed, 0) << pattern;
        QString damaged = xml;
        damaged.remove(re);
        test::TestCircuit back;
        const XmlLoadReport report = fromXml(back, damaged.toUtf8());
        EXPECT_EQ(report.FailedElements, removed) << pattern;
    }
}

TEST_F(ComponentClasses, IntegerAttributesBeyondTheirFieldsTakeTheirDefaultsAndAreNamed)
{
    test::TestCircuit c;
    ASSERT_EQ(test::loadStream(gold("classes.bin"), c.list), QString());
    openLibraryFor(c.list);
    const QString xml = QString::fromUtf8(toXml(c.list));
    struct Case {
        const char* element;  // start tag whose attributes are set
        QString attributes;   // replacing any of the same names
        ObjClass cls;
        std::function<int(const TRorazodObject&)> field;
        int def;
        const char* named;  // how the report names the attribute
    };
    // Kept to eight bits, 256 and 512 would become 0, and 4294967296 would become 0 in 32 bits.
    // For USP, BUS3 and SM that equals the default, so there the report entry is what tells a
    // refused value from a wrapped one; for LINE3 the default is 1, which wrapping would not give.
    // The names start with a space so that endsWith matches a whole element name.
    const std::vector<Case> cases = {
        {"USP", R"(UspMethod="256")", ObjClass::USP,
         [](const TRorazodObject& o) { return int(dynamic_cast<const TRorazodUSP&>(o).UspMethod); }, 0,
         R"( USP: UspMethod="256")"},
        {"probe", R"(FontSize="-1")", ObjClass::Probe,
         [](const TRorazodObject& o) { return int(dynamic_cast<const TRorazodProbe&>(o).FontSize); }, 0,
         R"( probe: FontSize="-1")"},
        {"LINE3", R"(Fontsize="256")", ObjClass::Line3,
         [](const TRorazodObject& o) { return int(dynamic_cast<const TRorazodLine3&>(o).Fontsize); }, 1,
         R"( LINE3: Fontsize="256")"},
        {"Right", R"(Seq="9999")", ObjClass::Line3,
         [](const TRorazodObject& o) { return int(dynamic_cast<const TRorazodLine3&>(o).RightSeq); }, 0,
         R"( LINE3 Right: Seq="9999")"},
        {"BUS3", R"(PQOnScreen="true" PQFontSize="512")", ObjClass::Bus3,
         [](const TRorazodObject& o) { return int(dynamic_cast<const TRorazodBus3&>(o).PQFontSize); }, 0,
         R"( BUS3: PQFontSize="512")"},
        {"SM", R"(NumMasses="4294967296")", ObjClass::SM,
         [](const TRorazodObject& o) { return int(dynamic_cast<const TRorazodSM&>(o).MassCount()); }, 0,
         R"( SM: NumMasses="4294967296")"},
    };
    for (const Case& k : cases) {
        // The start tag gets the case's attributes in place of any it had.
        QString damaged = xml;
        const QString tag = QStringLiteral("<%1 ").arg(QLatin1String(k.element));
        static const QRegularExpression attrName(QStringLiteral(R"((\w+)=")"));
        // An attribute of the same name is cut out first, since an element with the same attribute
        // twice is not well-formed XML. The word boundary in the pattern keeps a longer name with
        // the same ending from matching. For SM the old NumMasses="2" goes, then
        // NumMasses="4294967296" is put in right after the element name.
        for (auto it = attrName.globalMatch(k.attributes); it.hasNext();)
            damaged.replace(QRegularExpression(tag + QStringLiteral(R"(([^>]*?)\s*\b%1="[^"]*")").arg(it.next().captured(1))),
                            tag + QStringLiteral("\\1"));
        // The lookahead checks the character after the element name without consuming it, so BUS3
        // doesn't match a longer name that begins the same way and the rest of the tag stays as it
        // was.
        damaged.replace(QRegularExpression(QStringLiteral("<%1(?=[\\s/>])").arg(QLatin1String(k.element))),
                        tag + k.attributes);
        test::TestCircuit back;
        const XmlLoadReport report = fromXml(back, damaged.toUtf8());
        EXPECT_EQ(report.FailedElements, 0) << k.named;
        // Exactly one entry also shows that the other attribute of the BUS3 case, PQOnScreen, was
        // accepted.
        ASSERT_EQ(report.OutOfRange.size(), 1) << report.OutOfRange.join('\n').toStdString();
        EXPECT_TRUE(report.OutOfRange[0].startsWith(QStringLiteral("comp ")));
        EXPECT_TRUE(report.OutOfRange[0].endsWith(QLatin1String(k.named))) << report.OutOfRange[0].toStdString();
        const TRorazodObject* read = nullptr;
        for (int i = 0; i < back.list.Count() && !read; ++i)
            if (back.list.GetItem(i)->Class() == k.cls)
                read = back.list.GetItem(i);
        ASSERT_NE(read, nullptr) << k.named;
        EXPECT_EQ(k.field(*read), k.def) << k.named;
    }
}

TEST_F(ComponentClasses, UserSpecifiedMethodIsNoPartOfSameness)
{
    test::TestCircuit c;
    auto* a = new TRorazodUSP(&c.list);
    c.list.AddObject(a);
    a->UspParams = true;
    a->UspMethod = 3;
    std::unique_ptr<TRorazodObject> b = a->Clone();
    auto& u = dynamic_cast<TRorazodUSP&>(*b);
    // The method differs from the 3 in the original, yet the two still count as the same; the
    // change of Usp3ph5 below is what separates them.
    u.UspMethod = 1;
    EXPECT_TRUE(a->SameAs(u));
    u.Usp3ph5 = true;
    EXPECT_FALSE(a->SameAs(u));

    // Assign from a plain component copies the common data only.
    TRorazodComp plain(&c.list);
    plain.Id = "P";
    a->Assign(plain);
    EXPECT_EQ(a->Id, "P");
    EXPECT_TRUE(a->UspParams);
    EXPECT_EQ(a->UspMethod, 3);
    // The class counts in the comparison: a USP component is not the same as a plain one, even
    // right after Assign has copied the common data.
    EXPECT_FALSE(a->SameAs(plain));
    EXPECT_FALSE(plain.SameAs(*a) && a->SameAs(plain));
}

TEST_F(ComponentClasses, LinePhaseCountIsHalfTheNodePhases)
{
    // Expected is half the sum of both nodes' phases, rounded down: 3 and 2 give 5 / 2 = 2, 3 and
    // 3 give 3, 1 and 1 give 1.
    for (auto [p1, p2, want] : {std::tuple{3, 3, 3}, std::tuple{3, 2, 2}, std::tuple{1, 1, 1}}) {
        TTemplate t;
        t.Kind = 31;
        SUPNode n;
        n.NumPhases = uint8_t(p1);
        t.SetNode(1, n);
        n.NumPhases = uint8_t(p2);
        t.SetNode(2, n);
        test::TestCircuit c;
        TRorazodLine line(&c.list);
        line.ApplyTemplate(t, true, false, true, false);
        EXPECT_EQ(line.NumPhases, want) << p1 << "+" << p2;
    }
}

namespace {

// Stands in for a dialog window: Run passes the component to the given function, whose result
// counts as OK or Cancel. The static counters run on over all dialogs of the process, so they are
// compared with each other or with an earlier reading, not with fixed numbers.
struct FakeDialog : CompDialogWindow {
    static inline int made = 0, freed = 0;
    std::function<bool(TRorazodComp&)> run;
    explicit FakeDialog(std::function<bool(TRorazodComp&)> f) : run(std::move(f)) { ++made; }
    ~FakeDialog() override { ++freed; }
    bool Run(TRorazodComp& comp) override { return run(comp); }
};

CompEditors::DialogMaker fake(std::function<bool(TRorazodComp&)> f)
{
    // The maker holds its own copy of f and builds a new dialog at each call, so one registration
    // serves several edits.
    return [f] { return std::make_unique<FakeDialog>(f); };
}

} // namespace

TEST_F(ComponentClasses, EditDataOpensTheClassDialogAndFreesIt)
{
    test::TestCircuit c;
    std::vector<TRorazodComp*> seen;
    c.editors.RegisterDialog(CompDialog::SourceData, fake([&](TRorazodComp& x) {
                                 x.Id = "edited";
                                 return false;
                             }));
    c.editors.RegisterDialog(CompDialog::HFSSourceData, fake([&](TRorazodComp& x) {
                                 x.Id = "harmonic";
                                 return true;
                             }));
    auto* src = new TRorazodSource(&c.list);
    c.list.AddObject(src);
    // Kind 5 leads to the SourceData dialog and kind 34 to HFSSourceData, both registered above
    // for the same class.
    src->Kind = 5;
    EXPECT_FALSE(src->EditData());
    EXPECT_EQ(src->Id, "");  // cancelled: the copy is dropped
    src->Kind = 34;          // the kind decides when the dialog opens
    EXPECT_TRUE(src->EditData());
    EXPECT_EQ(src->Id, "harmonic");

    // The probe dialog works on a copy as well: Cancel leaves the probe alone.
    c.editors.RegisterDialog(CompDialog::Probe, fake([&](TRorazodComp& x) {
                                 seen.push_back(&x);
                                 return false;
                             }));
    auto* probe = new TRorazodProbe(&c.list);
    c.list.AddObject(probe);
    probe->EditData();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0], probe);

    // A dialog that throws is freed and the exception reaches the caller.
    c.editors.RegisterDialog(CompDialog::USPData, fake([](TRorazodComp&) -> bool { throw std::runtime_error("boom"); }));
    auto* usp = new TRorazodUSP(&c.list);
    c.list.AddObject(usp);
    const int before = FakeDialog::freed;
    EXPECT_THROW(usp->EditData(), std::runtime_error);
    EXPECT_EQ(FakeDialog::freed, before + 1);
    // Covers the earlier dialogs as well: none of them is left alive.
    EXPECT_EQ(FakeDialog::made, FakeDialog::freed);
    // No dialog registered: nothing happens.
    EXPECT_FALSE(TRorazodLine(&c.list).EditData());
}

TEST_F(ComponentClasses, UniversalMachineDataUpgradeFrom36To42Values)
{
    // The support file gives the current names.
    TTemplate t;
    t.Kind = 36;
    t.Standard = 1;
    for (int i = 1; i <= 42; ++i) {
        SUPData d;
        d.Name.setText(QStringLiteral("N%1").arg(i));
        t.SetData(i, d);
    }
    const QString lib = QString::fromStdString((dir.path() / "Rorazod.scl").string());
    auto a = ZipArchive::createEmpty(lib);
    a->setData(a->add("UM_3.sup"), t.SaveToData());
    a->saveToFile(lib);
    ASSERT_TRUE(OpenComponentLibrary(lib));

    for (const double rotor : {0.0, 1.0}) {
        test::TestCircuit c;
        TRorazodUM um(&c.list);
        um.SupportName = "UM_3";
        um.SetDataCount(36);
        // Value i is 100 + i, so a value found later tells its old position: 109 came from place
        // 9.
        for (int i = 1; i <= 36; ++i) {
            um.SetDataValue(i, 100 + i);
            um.GetData(i)->Name = QStringLiteral("old%1").arg(i);
        }
        // Value 6 selects one of two ways to fill the new places; it overwrites the 106 set above.
        um.SetDataValue(6, rotor);
        um.UpgradeData();
        ASSERT_EQ(um.DataCount(), 42);
        // Old places 33 to 36 move by six to 39 to 42, and 30 to 32 move by four to 34 to 36,
        // which leaves 30 to 33, 37 and 38 to be filled.
        for (int i = 33; i <= 36; ++i)
            EXPECT_EQ(um.GetDataValue(i + 6), 100 + i);
        for (int i = 30; i <= 32; ++i)
            EXPECT_EQ(um.GetDataValue(i + 4), 100 + i);
        // With value 6 at 0, places 30, 33, 37 and 38 take the old values 9, 12, 13 and 14.
        // Otherwise place 30 keeps its 130, which then stands at 34 as well, and 37 is 0.
        if (rotor == 0) {
            EXPECT_EQ(um.GetDataValue(30), 109);
            EXPECT_EQ(um.GetDataValue(33), 112);
            EXPECT_EQ(um.GetDataValue(37), 113);
            EXPECT_EQ(um.GetDataValue(38), 114);
        } else {
            EXPECT_EQ(um.GetDataValue(30), 130);
            EXPECT_EQ(um.GetDataValue(37), 0);
        }
        EXPECT_EQ(um.GetData(40)->Name.get(), "N40");
        // Already current: unchanged.
        const QByteArray before = test::record(um);
        // A second call finds 42 values and must not move them again.
        um.UpgradeData();
        EXPECT_EQ(test::record(um), before);
    }
}

TEST_F(ComponentClasses, DeveloperCommandHandlesEveryClass)
{
    const std::filesystem::path tool = binaryDir() / "tools/rz-objstream/rz-objstream";
    // The tool is a separate program, so its absence skips the test instead of failing it.
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "rz-objstream not built";
    std::string out;
    const std::string in = (test::goldDir() / "classes.bin").string();
    ASSERT_EQ(runCommand({tool.string(), "roundtrip", in, (dir.path() / "c.bin").string()}, &out), 0) << out;
    EXPECT_EQ(readFile(dir.path() / "c.bin"), readFile(in));
    ASSERT_EQ(runCommand({tool.string(), "to-xml", in}, &out, false), 0);
    for (const char* element : {"<USP ", "<probe ", "<LINE3 ", "<BUS3 ", "<SM ", "<Model "})
        EXPECT_NE(out.find(element), std::string::npos) << element;
}

}  // namespace component_classes_test
