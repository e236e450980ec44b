# How lupdate finds the user texts: those passed to LangText, and those marked
# USER_TEXT, in the classes that name their context with TESSEL_USER_TEXTS. No source locations,
# so that moving code leaves the language files as they are.
set(TESSEL_LUPDATE_OPTIONS
  -locations none -no-obsolete -extensions cpp,h
  -tr-function-alias Q_DECLARE_TR_FUNCTIONS+=TESSEL_USER_TEXTS,tr+=LangText,QT_TR_NOOP+=USER_TEXT)
set(TESSEL_TS_LANGUAGES en de zh_CN)
