// Captured model output as the MODELS and recorder viewers read it: the
// first input line picks the tag and the data values, the rest is the
// captured text.
#include "dialogs/models/CapturedViewer.h"

#include <cmath>
#include <cstdint>

namespace fuzz_capturedview {

namespace {

const char* const kTags[] = {"W1RELAY51",  "W1RELAY51I", "W1RELAY21P",  "W1RELAY21C",  "W1RELAY87T",
                             "W1RELAY27",  "W1RELAY59",  "W1RELAY81",   "W1RELAY67N",  "W1RELAYX",
                             "COMTRADE",   "EXTRACT1",   "EXTRACT3",    "ENVELOPE1",   "ENVELOPE3",
                             "WRITEPHASOR", "WRITEMAXMIN", "WRITESCREEN", "WRITEMONTECARLO", "OTHER"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    // With no newline the whole input is the head and the captured text stays empty.
    const qsizetype eol = text.indexOf(u'\n');
    const QString head = eol < 0 ? text : text.left(eol);
    const QString captured = eol < 0 ? QString() : text.mid(eol + 1);
    const QStringList fields = rz::CapturedItems(head);

    rz::ModelViewInput in;
    const int pick = fields.isEmpty() ? 0 : fields[0].toInt();
    // The unsigned cast keeps the index in range for a negative pick: -1 becomes 4294967295, and
    // modulo the 20 tags that is 15, WRITEPHASOR. A first field that is no number gives 0.
    in.ModelText = QStringLiteral("BEGIN WRITE @%1'").arg(QString::fromLatin1(kTags[unsigned(pick) % std::size(kTags)]));
    in.KindKey = pick < 0 ? QStringLiteral("COMTRADE") : QStringLiteral("COMTRADE1");
    for (qsizetype i = 1; i < fields.size() && i <= 40; ++i)
        in.Data.push_back(fields[i].toDouble());
    // Compared with 0, not 1, because an odd negative pick leaves -1.
    in.Data1IsVariable = pick % 2 != 0;
    in.Data1Text = QStringLiteral("T");

    rz::ComtradeViewInput ct;
    // Fields pair up after the first one, six pairs at most; three values a, b, c give (a, b) and
    // (c, 0).
    for (qsizetype i = 1; i < fields.size() && i <= 12; i += 2)
        ct.Analogs.push_back({fields[i].toDouble(), i + 1 < fields.size() ? fields[i + 1].toDouble() : 0.0});
    ct.DigitalCount = int(fields.size() % 5);

    // Both viewers get the same captured text. The try sits inside the loop so that a refusal by
    // the first still lets the second run.
    for (const auto& run : {0, 1}) {
        try {
            const rz::ViewerPlot p = run == 0 ? rz::ModelWriteView(in, captured) : rz::ComtradeView(ct, captured);
            for (const rz::ViewerShape& s : p.Shapes)
                for (const rz::ViewerPoint& pt : s.Points)
                    if (!std::isfinite(pt.X) || !std::isfinite(pt.Y))
                        __builtin_trap();
        } catch (const rz::EViewerLine& e) {
            // A refusal has to point at a line counted from 1.
            if (e.line() < 1)
                __builtin_trap();
        }
    }
    return 0;
}

} // namespace fuzz_capturedview
