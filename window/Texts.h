// The interface texts of Tessarin's window, one copy of each, shared by the
// Qt window (ui/) and the native Windows one (win32/): the one catalogue of
// the window's own texts. The window speaks Russian whatever the user's
// language, but for the standard edit commands, which follow Windows' own;
// the texts it shares with the command lines, the failures' among them, are
// the core's (tessarin/messages.h). Markers "{N}" are filled by
// FillMarkers.
#ifndef TESSARIN_WINDOW_TEXTS_H_
#define TESSARIN_WINDOW_TEXTS_H_

namespace tessarin::window::texts {
inline const char16_t kCaption[] = u"Tessarin";
inline const char16_t kRunDone[] = u"Обработка списков ссылок выполнена!";
// The lines added to kRunDone for a list not read as UTF-8 as it stands, or
// read as UTF-8 instead of the code page: {1} the file's path, {2} the code
// page it was read in, the number of bytes read as U+FFFD, or the code page
// it was not read in.
inline const char16_t kReadInCodePage[] = u"Файл \"{1}\" не в UTF-8: прочитан как {2}.";
inline const char16_t kReadWithReplacements[] =
    u"В файле \"{1}\" есть байты не в UTF-8 ({2}): прочитаны как U+FFFD.";
inline const char16_t kReadAsUtf8[] = u"Файл \"{1}\" в UTF-8: прочитан как UTF-8, не как {2}.";
inline const char16_t kWhiteCount[] = u"Ссылок (White List) ";
inline const char16_t kBlackCount[] = u"Ссылок (Black List) ";
inline const char16_t kListFilter[] = u"Текстовой файл со списком ссылок (*.txt)";
// The extension the list filter names, added to a saved name typed without one.
inline const char16_t kListExtension[] = u"txt";

// The captions of the window's controls.
inline const char16_t kFilesGroup[] = u"Файлы списков для обработки";
inline const char16_t kSiteListLabel[] = u"Список внешних ссылок на сайт:";
inline const char16_t kExpectedListLabel[] =
    u"Проверяемый список (ожидаемый список внешних ссылок):";
inline const char16_t kBrowse[] = u"Обзор...";
inline const char16_t kRun[] = u"Выполнить обработку списков ссылок »";
inline const char16_t kSaveWhite[] = u"Сохранить White List";
inline const char16_t kSaveBlack[] = u"Сохранить Black List";
inline const char16_t kWhiteHeading[] =
    u"Ссылки, обнаруженные среди внешних ссылок сайта (White List):";
inline const char16_t kBlackHeading[] =
    u"Ссылки, отсутствующие среди внешних ссылок сайта (Black List):";

// The result boxes' context menu, and the messages of its "details" item:
// {1} the box line, {2} a site list line's number, {3} its text, {4} a count.
inline const char16_t kLinkDetailsItem[] = u"Подробнее о ссылке...";
inline const char16_t kSaveReportItem[] = u"Сохранить отчёт...";
inline const char16_t kReportFilter[] = u"Отчёт (*.csv)";
// The extension the report filter names, added to a saved name typed without one.
inline const char16_t kReportExtension[] = u"csv";
inline const char16_t kFoundAt[] =
    u"Ссылка {1} найдена в строке {2} списка ссылок сайта:\n{3}\nСтрок с этой ссылкой: {4}.";
inline const char16_t kFoundInsideOnly[] =
    u"Она встречается только внутри более длинного имени (как example.com в notexample.com).";
inline const char16_t kMissing[] = u"Ссылка {1} не найдена в списке ссылок сайта.";
// The hints at why a missing link may be missing: {1} the site list line's
// number, {2} its text.
inline const char16_t kHintSpace[] =
    u"Без пробелов по краям она встречается в строке {1} списка ссылок сайта:\n{2}";
inline const char16_t kHintCut[] =
    u"Строка {1} списка ссылок сайта длиннее 4096 символов, и читается только её начало; "
    u"ссылка стоит в ней дальше:\n{2}";
inline const char16_t kHintWww[] =
    u"Без «www.» она встречается в строке {1} списка ссылок сайта:\n{2}";
inline const char16_t kHintIdn[] =
    u"В другой записи (Punycode или Unicode) она встречается в строке {1} списка ссылок "
    u"сайта:\n{2}";
inline const char16_t kHintSameSite[] =
    u"Строка {1} списка ссылок сайта ведёт на тот же сайт (тот же регистрируемый домен):\n{2}";
inline const char16_t kNotInRun[] =
    u"Этой строки не было в результатах последней обработки списков.";

// The site path field's context menu item that collects a site's links, its
// dialogs and messages: {1} the address typed, or the reason a start page
// could not be had.
inline const char16_t kCollectSiteItem[] = u"Собрать ссылки с сайта...";
inline const char16_t kCollectSiteTitle[] = u"Сбор ссылок с сайта";
inline const char16_t kSiteAddressPrompt[] = u"Адрес сайта:";
inline const char16_t kStopCollecting[] = u"Остановить сбор ссылок?";
inline const char16_t kNotSiteAddress[] =
    u"«{1}» — не адрес сайта. Укажите адрес вида http://example.com/ или https://example.com/.";
// {1} is the crawl's reason, which may end with what to do, and a full stop.
inline const char16_t kSiteNotFetched[] = u"Не удалось собрать ссылки с сайта: {1}";
// The messages of a collection that a limit ended: {1} the limit, {2} the
// page where the links reached it.
inline const char16_t kPageLimitReached[] =
    u"Обход остановлен на пределе в {1} страниц: на сайте есть и другие страницы. "
    u"Сохраняются ссылки с обойдённых.";
inline const char16_t kLinkLimitReached[] =
    u"Обход остановлен на пределе в {1} различных внешних ссылок, на странице {2}. "
    u"Сохраняются найденные ссылки.";
// The message of a collection stopped before it found any external link.
inline const char16_t kStoppedWithoutLinks[] =
    u"Сбор ссылок остановлен: внешние ссылки не найдены.";
inline const char16_t kSiteListFilter[] = u"Текстовой документ (*.txt)";
// The standard buttons of the windows' dialogs and messages, named by the
// program so that they are Russian whatever the system's language.
inline const char16_t kOk[] = u"ОК";
inline const char16_t kCancel[] = u"Отмена";
inline const char16_t kYes[] = u"&Да";
inline const char16_t kNo[] = u"&Нет";
// The accepting buttons of the Qt window's file dialogs.
inline const char16_t kOpen[] = u"&Открыть";
inline const char16_t kSave[] = u"&Сохранить";
// The question before a save dialog replaces a file: {1} its name.
inline const char16_t kReplaceFile[] = u"{1} уже существует.\nЗаменить его?";
// The sizes in the Qt window's file dialogs: {1} a number of bytes below
// 1024, or a number of the units that follow (1024 bytes, 1024 of those, ...).
inline const char16_t kFileSizeBytes[] = u"{1} байт";
inline const char16_t* const kFileSizeUnits[] = {u"КБ", u"МБ", u"ГБ", u"ТБ", u"ПБ", u"ЭБ"};
// The lines the details add for a White List entry whose site list was
// collected in this session: {1} the page the link was first seen on, its
// rel, its text; kNothing for an empty rel or text.
inline const char16_t kSitePage[] = u"Страница: {1}";
inline const char16_t kSiteRel[] = u"rel: {1}";
inline const char16_t kSiteAnchor[] = u"Текст ссылки: {1}";
inline const char16_t kNothing[] = u"(нет)";

// The standard edit commands of the native Windows window's fields, named as
// Windows' own edit menu names them in the user's language
// (UserLanguage): Russian, or else English.
struct EditCommandNames {
  const char16_t* undo;
  const char16_t* cut;
  const char16_t* copy;
  const char16_t* paste;
  const char16_t* clear;
  const char16_t* select_all;
};
inline constexpr EditCommandNames kEnglishEditCommands{u"&Undo",  u"Cu&t",    u"&Copy",
                                                       u"&Paste", u"&Delete", u"Select &All"};
inline constexpr EditCommandNames kRussianEditCommands{
    u"&Отменить", u"&Вырезать", u"&Копировать", u"Вст&авить", u"&Удалить", u"Выделить &все"};
}  // namespace tessarin::window::texts

#endif  // TESSARIN_WINDOW_TEXTS_H_
