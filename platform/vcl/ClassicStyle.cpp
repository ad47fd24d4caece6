// The classic look for what Qt draws on the controls' behalf, so that a window does not mix it
// with what the platform paints itself (panels, tabs, status bars, spin buttons, grid cells):
// the sunken two-pixel client edge of edits, memos, list and tree views and grids, the classic
// scroll bar (raised arrow buttons and thumb, a dithered track) and the classic buttons, check
// boxes, radio buttons and combo boxes, all in the colours of the classic scheme the system
// colours come from. The rest (menus, tool tips) keeps the base style in those colours.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

#include "ControlsQt.h"
#include "Graphics.hpp"
#include "gdi_qt.h"

namespace {

using vclqt::QColorOf;

// The option's palette with the shades of the classic scheme; the fill colours it came with
// (an edit's own Color) stay.
QPalette Classic(QPalette p) {
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Button, QColorOf(clBtnFace));
    p.setColor(g, QPalette::Window, QColorOf(clBtnFace));
    p.setColor(g, QPalette::Light, QColorOf(clBtnHighlight));
    p.setColor(g, QPalette::Midlight, QColorOf(cl3DLight));
    p.setColor(g, QPalette::Mid, QColorOf(clBtnShadow));
    p.setColor(g, QPalette::Dark, QColorOf(clBtnShadow));
    p.setColor(g, QPalette::Shadow, QColorOf(cl3DDkShadow));
    p.setColor(g, QPalette::ButtonText, QColorOf(g == QPalette::Disabled ? clGrayText : clBtnText));
  }
  return p;
}

// Frames drawn as the sunken client edge: an edit's frame, and the styled sunken panel of the
// scroll areas (memo, list and tree views) and of the grid.
bool ClientEdge(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w)) return true;
  auto* f = qobject_cast<const QFrame*>(w);
  return f && f->frameShape() == QFrame::StyledPanel && f->frameShadow() == QFrame::Sunken;
}

// Widgets drawn wholly by the classic style: the standard controls (buttons, check boxes,
// radio buttons, combo boxes, edits, spin boxes) and scroll bars.
bool ClassicWidget(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QScrollBar*>(w);
}

class ClassicStyle : public QProxyStyle {
 public:
  ClassicStyle() : QProxyStyle(QStyleFactory::create("Fusion")), classic_(QStyleFactory::create("Windows")) {
    setObjectName("KeloClassic");
    classic_->setParent(this);
  }

  // The classic scheme's shades for everything, as the system colours have them.
  QPalette standardPalette() const override { return Classic(QProxyStyle::standardPalette()); }
  void polish(QPalette& pal) override { pal = Classic(pal); }
  using QProxyStyle::polish;

  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
    if ((pe == PE_PanelLineEdit || pe == PE_FrameLineEdit || pe == PE_Frame) && ClientEdge(w)) {
      auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(opt);
      if (pe == PE_PanelLineEdit) p->fillRect(opt->rect, opt->palette.brush(QPalette::Base));
      if (!frame || frame->lineWidth > 0) qDrawWinPanel(p, opt->rect, Classic(opt->palette), true);
      return;
    }
    if (ClassicWidget(w)) return classic_->drawPrimitive(pe, opt, p, w);
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

  void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
    if (ClassicWidget(w)) return classic_->drawControl(ce, opt, p, w);
    QProxyStyle::drawControl(ce, opt, p, w);
  }

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    if (ClassicWidget(w) || cc == CC_ScrollBar) return classic_->drawComplexControl(cc, opt, p, w);
    QProxyStyle::drawComplexControl(cc, opt, p, w);
  }

  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override {
    if (ClassicWidget(w) || cc == CC_ScrollBar) return classic_->subControlRect(cc, opt, sc, w);
    return QProxyStyle::subControlRect(cc, opt, sc, w);
  }

  SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pt,
                                   const QWidget* w) const override {
    if (ClassicWidget(w) || cc == CC_ScrollBar) return classic_->hitTestComplexControl(cc, opt, pt, w);
    return QProxyStyle::hitTestComplexControl(cc, opt, pt, w);
  }

  QRect subElementRect(SubElement se, const QStyleOption* opt, const QWidget* w) const override {
    if (ClassicWidget(w) || (se == SE_FrameContents && ClientEdge(w))) return classic_->subElementRect(se, opt, w);
    return QProxyStyle::subElementRect(se, opt, w);
  }

  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
    if (m == PM_DefaultFrameWidth && ClientEdge(w)) return 2;
    if (ClassicWidget(w) || m == PM_ScrollBarExtent || m == PM_ScrollBarSliderMin) return classic_->pixelMetric(m, opt, w);
    return QProxyStyle::pixelMetric(m, opt, w);
  }

  QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                         const QWidget* w) const override {
    if (ClassicWidget(w)) return classic_->sizeFromContents(ct, opt, size, w);
    return QProxyStyle::sizeFromContents(ct, opt, size, w);
  }

  int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override {
    if (ClassicWidget(w)) return classic_->styleHint(hint, opt, w, ret);
    switch (hint) {
      case SH_ScrollBar_MiddleClickAbsolutePosition:
      case SH_ScrollBar_LeftClickAbsolutePosition:
      case SH_ScrollBar_ScrollWhenPointerLeavesControl:
      case SH_ScrollBar_ContextMenu:
      case SH_ScrollBar_RollBetweenButtons:
      case SH_ScrollBar_Transient:
      case SH_ScrollView_FrameOnlyAroundContents:
        return classic_->styleHint(hint, opt, w, ret);
      default:
        return QProxyStyle::styleHint(hint, opt, w, ret);
    }
  }

 private:
  QStyle* classic_;
};

}  // namespace

namespace vclqt {

void EnsureClassicStyle() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QApplication::style()->objectName() == "KeloClassic") return;
  QApplication::setStyle(new ClassicStyle);  // owned by the application from here on
}

}  // namespace vclqt
