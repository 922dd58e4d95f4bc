#pragma once
// Colouring of the Variables text: the name before "=", numbers, operators,
// the special forms that start with "@", and both kinds of comment ("%" to
// the end of the line, "/*" to the next "*/", across lines).
#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <vector>

namespace rz {

enum VariablesStyle : int {
    vsDefault = 0,
    vsLineComment = 1,
    vsBlockComment = 2,
    vsName = 3,
    vsNumber = 4,
    vsOperator = 5,
    vsSpecial = 6,
    vsKeyWord = 7,  // a name the circuit's components use
};

struct VariablesStyleRun {
    int Length;  // bytes
    int Style;
    bool operator==(const VariablesStyleRun&) const = default;
};

// The styles of one line's bytes (line end included, when there is one);
// inBlock says whether the line starts inside a "/*" comment and is left
// saying whether the next one does.
std::vector<VariablesStyleRun> VariablesLineStyles(const QByteArray& line, bool& inBlock);

class VariablesLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit VariablesLexer(QObject* parent = nullptr);

    const char* language() const override { return "Variables"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    // The names shown as key words (black bold) where they are defined;
    // letter case is ignored.
    void setKeyWords(const QStringList& words);

private:
    QSet<QString> keyWords_;
};

} // namespace rz
