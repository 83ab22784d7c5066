// The "About Orrikan" box: the program's emblem, its version and build texts and a link to the
// maker's web site. OK and Esc close it; its result is not used.
#pragma once

#include <QDialog>

class QLabel;

// The texts the box shows.
inline constexpr const char* kAboutVersionText = "Orrikan version 1,5,0,3";
inline constexpr const char* kAboutBuildText = "Build date Jan 16 2008";
// The maker's web site, the link's target.
inline constexpr const char* kMakerSite = "https://www.orrikan.org/";

class CAboutDlg : public QDialog {
  Q_OBJECT

public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QLabel* VersionLabel() const { return version_; }
  QLabel* BuildLabel() const { return build_; }
  QLabel* Link() const { return link_; }

private:
  QLabel* version_;
  QLabel* build_;
  QLabel* link_;
};

// Runs the about box modally over parent.
void RunAboutBox(QWidget* parent);
