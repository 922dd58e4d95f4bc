#pragma once
// The MODELS colouring and folding for the model editor: the styles and fold
// levels come from StyleModelsText over the whole text (model texts are
// small), handed on to the editing component.

#include <Qsci/qscilexercustom.h>

namespace rz {

class ModelsLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit ModelsLexer(QObject* parent = nullptr);

    const char* language() const override { return "Models"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    // The file filter of the colouring's files.
    static QString FileFilter() { return QStringLiteral("Models Files (*.mod)|*.mod"); }
};

} // namespace rz
