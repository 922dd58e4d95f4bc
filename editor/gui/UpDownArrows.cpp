/*
 * Joins a line edit and a spin box into one control: both go edge to edge into a new widget, and
 * the spin box is cut down to its arrow buttons. How wide those are is asked of the style on a
 * trial rectangle, after which the size is fixed.
 */
#include "editor/gui/UpDownArrows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace rz {

QWidget* AttachUpDown(QLineEdit* edit, QSpinBox* arrows, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(edit->objectName() + QStringLiteral("Box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(arrows);
    row->addStretch(1);
    arrows->setParent(box);
    arrows->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The arrows step the number; the typing goes to the edit.
    arrows->setFocusPolicy(Qt::NoFocus);
    if (auto* own = arrows->findChild<QLineEdit*>())
        own->hide();
    // As wide as the style's arrow buttons and the frame on their right.
    arrows->setMinimumWidth(0);
    // An upper limit set earlier would cut the trial size short.
    arrows->setMaximumWidth(QWIDGETSIZE_MAX);
    const int trial = 100;
    arrows->resize(trial, edit->sizeHint().height());
    QStyleOptionSpinBox opt;
    opt.initFrom(arrows);
    opt.rect = QRect(0, 0, trial, edit->sizeHint().height());
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    opt.frame = true;
    const QRect up = arrows->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, arrows);
    // An up arrow starting at 82 of 100 gives 100 - 82 + 2 = 20; a style without a usable
    // rectangle gets 18.
    const int width = up.isValid() && up.left() > 0 ? trial - up.left() + 2 : 18;
    arrows->setFixedSize(width, edit->sizeHint().height());
    return box;
}

} // namespace rz
