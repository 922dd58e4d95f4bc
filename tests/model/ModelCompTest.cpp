/*
 * Checks the components that carry model text: how the model name is taken from the text, how a
 * template or library entry fills it, and what survives XML, comparison and drawing. A template's
 * rich help is turned into plain text in DataString, and the name found there goes into the
 * fixed-width UseAs field. Several tests change a field by hand first, to show which paths may
 * overwrite it.
 */
#include "ComponentFixture.h"

#include "model/ComponentLibrary.h"
#include "model/ObjectXml.h"
#include "model/Template.h"
#include "model/components/Model.h"
#include "model/components/Type94.h"

#include <memory>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace model_comp_test {

using namespace rz;
using namespace testsupport;

TEST(ModelComp, ModelNameComesFromTheFirstLine)
{
    test::TestCircuit c;
    TRorazodModel m(&c.list);
    // The name is what follows MODEL on the first line, up to a "--" note, with outer blanks
    // removed. Thus "MODEL abc--note" gives "abc". A bare line feed ends the line as well as a
    // carriage return pair, and empty text gives an empty name.
    for (auto [text, want] : {
             std::pair{"MODEL flt_detect -- finds faults\r\nINPUT x\r\n", "flt_detect"},
             std::pair{"MODEL abc", "abc"},
             std::pair{"MODEL", ""},
             std::pair{"MODEL abc--note\r\n", "abc"},
             std::pair{"MODEL\r\nabc\r\nENDMODEL", ""},   // the name never comes from a later line
             std::pair{"MODEL  spaced  \r\n", "spaced"},
             std::pair{"MODEL tab\nINPUT x", "tab"},
             std::pair{"", ""},
         }) {
        m.DataString = text;
        EXPECT_EQ(m.GetModelName().toStdString(), want) << text;
    }
}

TEST(ModelComp, Type94VariantFromTheEighthCharacter)
{
    for (auto [name, want] : {std::pair{"TYPE94_I", 1}, std::pair{"TYPE94_T", 0}, std::pair{"TYPE94_N", 2},
                              std::pair{"TYPE94_iX", 1}, std::pair{"T94", 0}})
        EXPECT_EQ(TRorazodModel::VariantOfSupportName(name), want) << name;

    test::TestCircuit c;
    TRorazodType94 t94(&c.list);
    t94.SupportName = "M94NORTH";
    TTemplate t;
    t.Kind = 46;
    // The variant is taken from the support name even with all four flags off. The eighth
    // character of M94NORTH is H, which gives 2 just as N does.
    t94.ApplyTemplate(t, false, false, false, false);
    EXPECT_EQ(t94.ModelVariant, 2);  // 'H'
}

TEST(ModelComp, TemplateSetsTextAndNameOnlyOnReset)
{
    test::TestCircuit c;
    TRorazodModel m(&c.list);
    TTemplate t;
    t.Kind = 22;
    t.Help = "{\\rtf1\\ansi MODEL flow_meter\\par INPUT v\\par}";
    // Of the flag sets used here, only the one with the first flag on and the last off fills the
    // text and name. Each \par of the help becomes a line break in DataString.
    m.ApplyTemplate(t, true, false, true, false);
    EXPECT_EQ(m.UseAs.text(), "flow_meter");
    EXPECT_TRUE(m.DataString.startsWith("MODEL flow_meter\r\nINPUT v")) << m.DataString.toStdString();

    m.UseAs.setText("mine");
    m.DataString = "MODEL edited";
    // The first call lacks the first flag and the second has the last one set; either is enough to
    // keep the user's own name and text.
    m.ApplyTemplate(t, false, false, true, false);
    m.ApplyTemplate(t, true, false, true, true);
    EXPECT_EQ(m.UseAs.text(), "mine");
    EXPECT_EQ(m.DataString, "MODEL edited");

    // Long names are cut to the field; a name set zeroes the old bytes.
    m.UseAs.raw.fill(0x55);
    t.Help = "MODEL long_model_name_here";
    m.ApplyTemplate(t, true, false, true, false);
    // The field holds 12 characters, so "long_model_name_here" ends after the n of name.
    EXPECT_EQ(m.UseAs.text(), "long_model_n");
    m.UseAs.setText("ab");
    EXPECT_EQ(m.UseAs.raw[3], 0);
    EXPECT_EQ(m.UseAs.raw[12], 0);
}

TEST(ModelComp, LoadSupportTurnsRichHelpIntoTheModelText)
{
    TempDir dir;
    TTemplate t;
    t.Kind = 22;
    t.Standard = 1;
    t.Help = "{\\rtf1\\ansi MODEL detector\\par ENDMODEL\\par}";
    const QString lib = QString::fromStdString((dir.path() / "Rorazod.scl").string());
    // Builds a library on disk with a single support file, so that LoadSupport goes through the
    // real archive path.
    auto a = ZipArchive::createEmpty(lib);
    a->setData(a->add("DETECT.sup"), t.SaveToData());
    a->saveToFile(lib);
    ASSERT_TRUE(OpenComponentLibrary(lib));

    test::TestCircuit c;
    TRorazodModel m(&c.list);
    m.LoadSupport("DETECT.sup", {10, 20}, true, true);
    // The library is shared by the whole program, so it is closed and its file name cleared before
    // the temporary folder goes away; later tests would otherwise find it still set.
    ComponentLibrary().Close();
    ComponentLibrary().ClearFileName();
    // The help has moved into DataString, so no second copy stays on the component.
    EXPECT_TRUE(m.Help.isEmpty());
    EXPECT_TRUE(m.DataString.startsWith("MODEL detector\r\nENDMODEL")) << m.DataString.toStdString();
    EXPECT_EQ(m.UseAs.text(), "detector");
    EXPECT_EQ(m.Pos, QPoint(10, 20));
}

TEST(ModelComp, XmlKeepsRecordTextAndNameButNotTheWriteText)
{
    test::TestCircuit c;
    TRorazodModel m(&c.list);
    m.Kind = 48;
    m.SupportName = "MODELWRITE";
    m.RecordText = "V1\r\nV2";
    m.WriteText = "1,2\r\n3,4";
    m.ModelVariant = 2;
    m.UseAs.setText("writer");
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        // WriteXML fills an element that the caller has opened, and ReadXML in turn starts from
        // that element, so both ends handle comp here.
        w.writeStartElement(QStringLiteral("comp"));
        m.WriteXML(w);
        w.writeEndElement();
    }
    TRorazodModel back(&c.list);
    QXmlStreamReader r(xml);
    ASSERT_TRUE(r.readNextStartElement());
    back.ReadXML(r, kObjectStreamVersion, *std::make_unique<XmlLoadReport>());
    EXPECT_EQ(back.RecordText, "V1\r\nV2");
    EXPECT_EQ(back.UseAs.text(), "writer");
    EXPECT_TRUE(back.WriteText.isEmpty());
    // The variant is not carried by the XML: 2 was set above, and the fresh object still has 0.
    EXPECT_EQ(back.ModelVariant, 0);
}

TEST(ModelComp, SamenessLooksAtTheRecordText)
{
    test::TestCircuit c;
    TRorazodModel a(&c.list);
    a.RecordText = "X";
    std::unique_ptr<TRorazodObject> copy = a.Clone();
    auto& b = dynamic_cast<TRorazodModel&>(*copy);
    // The clone starts equal in everything, so each later change shows by itself whether SameAs
    // looks at that field. Write text and name do not count; record text does.
    b.WriteText = "other";
    b.UseAs.setText("other");
    EXPECT_TRUE(a.SameAs(b));
    b.RecordText = "Y";
    EXPECT_FALSE(a.SameAs(b));
}

TEST(ModelComp, TextComponentsDrawTheirCaptionAsGreenLines)
{
    test::TestCircuit c;
    TRorazodModel m(&c.list);
    c.list.AddObject(&m);
    m.Caption = "line 1\r\nline 2";
    m.CapPos = {5, 5};
    m.Pos = {100, 100};
    // WRITESCREEN splits the caption at its line break into two drawn texts, while MODEL draws
    // one.
    for (auto [support, lines] : {std::pair{"WRITESCREEN", 2u}, std::pair{"MODEL", 1u}}) {
        m.SupportName = support;
        test::RecordingCanvas g;
        m.Draw(g, 100, pmCopy);
        ASSERT_EQ(g.texts.size(), lines) << support;
        if (lines == 2) {
            EXPECT_EQ(g.texts[1].text, "line 2");
            // The caption position is relative to the component: 100 + 5 in both directions.
            EXPECT_EQ(g.texts[0].at, QPoint(105, 105));
            EXPECT_EQ(g.texts[0].pen, Rgba(0, 128, 0));
        }
    }
    // m lives on the stack and is destroyed before the circuit, so it is taken out of the list
    // first; the list must not keep a pointer to it.
    c.list.ExtractObject(&m);
}

}  // namespace model_comp_test
