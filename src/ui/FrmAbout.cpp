/*
 * Builds a modal dialog of fixed size, laid out once in the constructor at pixel coordinates. A
 * white sunken panel holds the logo and the text labels, which one helper makes with their font,
 * colour and place; the button sits below the panel, on the dialog itself. Parents own the
 * widgets, so no pointer to them is kept.
 */
#include "ui/FrmAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QSvgWidget>

#include "platform/QtText.h"
#include "shell/Settings.h"
#include "shell/Translation.h"
#include "shell/Version.h"

namespace tessel {

namespace {

// The colour at the end of an inactive caption's gradient, as the window was designed.
const QColor kBackground(215, 228, 242);
const QColor kTextBlue(0, 0, 255);

QLabel* Label(QWidget* parent, const QString& text, QRect geometry, int pixelSize, bool bold) {
  auto* label = new QLabel(text, parent);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  // Set before adjustSize() below, which measures the text in this font.
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kTextBlue);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A rectangle without a size is invalid but keeps its corner: QRect(QPoint(224, 88), QSize()) is
  // -1 wide and high, so that label is put at 224, 88 and takes its size from its text.
  if (geometry.isValid()) {
    label->setGeometry(geometry);
    label->setWordWrap(true);
  } else {
    label->move(geometry.topLeft());
    label->adjustSize();
  }
  return label;
}

}  // namespace

std::string TFrmAbout::VersionText(const UserTexts& texts) {
  return texts.LangText("VERSION") + ":" + kVersion + "(" + kReleaseDate + ")";
}

TFrmAbout::TFrmAbout(const TGlobalOption& option, const UserTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmAbout"));
  setWindowTitle(ToQString(texts.LangText("About...")));
  setFixedSize(453, 301);
  setModal(true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setGeometry(8, 8, 433, 241);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A child widget otherwise lets its parent's background show through, and the white set below
  // would not appear.
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);

  auto* logo = new QSvgWidget(QStringLiteral(":/icons/about-logo.svg"), panel);
  logo->setObjectName(QStringLiteral("ImgLogo"));
  logo->setGeometry(8, 8, 209, 81);
  Label(panel, ToQString(texts.LangText(option.AboutTitle)), QRect(224, 8, 202, 76), 19, true)
      ->setObjectName(QStringLiteral("lblTitle"));
  Label(panel, ToQString(VersionText(texts)), QRect(QPoint(224, 88), QSize()), 13, false)
      ->setObjectName(QStringLiteral("lblVersion"));
  Label(panel,
        ToQString(texts.LangText(
            "TesselHB downloads, keeps and exports the lipid-panel results of the meter. It does "
            "not replace a clinician's judgement: a result that matters for treatment is to be "
            "confirmed by a clinician.")),
        QRect(15, 120, 402, 65), 13, false)
      ->setObjectName(QStringLiteral("lblWarning"));
  Label(panel, QStringLiteral("VEXA Labs Inc."), QRect(15, 192, 265, 16), 13, false)
      ->setObjectName(QStringLiteral("lblCompany"));

  auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                ToQString(texts.LangText("Close")), this);
  close->setObjectName(QStringLiteral("btnOK"));
  // The panel ends at y = 8 + 241 = 249, so the button starts 12 pixels below it and ends at 289,
  // 12 above the window's lower edge.
  close->setGeometry(360, 261, 79, 28);
  QFont buttonFont(QStringLiteral("MS Sans Serif"));
  buttonFont.setPixelSize(11);
  close->setFont(buttonFont);
  close->setDefault(true);
  // accept() hides the dialog without deleting it, as WA_DeleteOnClose is not set, so it can be
  // shown again.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tessel
