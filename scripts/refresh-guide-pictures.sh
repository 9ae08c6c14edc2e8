#!/usr/bin/env bash
# Refreshes the pictures of the user guide (docs/pictures/) from the window tests that draw them, so
# the guide shows the windows as the program draws them now:
#
#     scripts/refresh-guide-pictures.sh [build folder]
#
# Builds the tree (build/ unless another folder is given), runs exactly the tests below, offscreen and
# inside scripts/with-test-servers.sh, and copies each test's picture from <build>/screenshots/ under
# the short name the guide uses. Fails, naming them, when a test fails or a picture was not written;
# the pictures already in docs/pictures/ then stay as they were.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
pictures="$root/docs/pictures"
screenshots="$build/screenshots"

# name in docs/pictures | the test (as ctest names it) | the picture it writes in screenshots/
GUIDE_PICTURES=(
    "console-first-start.png|CStartupGuiTest.FirstStartShowsTheHeldLinesInOrderAndAReportOverNewDatabases|CStartupGuiTest.FirstStartShowsTheHeldLinesInOrderAndAReportOverNewDatabases.png"
    "settings-refused.png|CStartupGuiTest.BothRunsSayThatTheMachineSettingsMayNotBeRead|CStartupGuiTest.BothRunsSayThatTheMachineSettingsMayNotBeRead.png"
    "console-report.png|CStartupGuiTest.FirstReportWindowShowsTheRowsOfThePrimary|CStartupGuiTest.FirstReportWindowShowsTheRowsOfThePrimary.png"
    "main-window.png|CMainFrameGuiTest.StatusPanesShowTheCollectorServiceAndItsVolatileValues|CMainFrameGuiTest.StatusPanesShowTheCollectorServiceAndItsVolatileValues.png"
    "customize.png|CMainFrameAppearanceGuiTest.CustomizeSavesTheLayoutAtOnce|CMainFrameAppearanceGuiTest.CustomizeSavesTheLayoutAtOnce.png"
    "report-loaded.png|Sqlite/CReportLoadingGuiTest.FirstLoadShowsTheNewestThousandRowsNewestFirst/Sqlite|Sqlite_CReportLoadingGuiTest.FirstLoadShowsTheNewestThousandRowsNewestFirst_Sqlite.png"
    "reload-aged.png|Sqlite/CReportLoadingGuiTest.AReloadPaintsTheRowsThatAgedSinceTheLoadBefore/Sqlite|Sqlite_CReportLoadingGuiTest.AReloadPaintsTheRowsThatAgedSinceTheLoadBefore_Sqlite.png"
    "side-bar-queries.png|CReportSideBarGuiTest.GroupsFollowTheKindOfTheView|CReportSideBarGuiTest.GroupsFollowTheKindOfTheView.png"
    "side-bar-values.png|CReportSideBarGuiTest.RefreshReachesEveryWindowAndTheCacheFillsNewOnesWithoutARead|CReportSideBarGuiTest.RefreshReachesEveryWindowAndTheCacheFillsNewOnesWithoutARead.png"
    "query-dialog.png|Kinds/CQueryDlgRoundTrip.StoredQueryLoadsIntoTheControlsAndComesBackUnchangedOnOK/Syslog|Kinds_CQueryDlgRoundTrip.StoredQueryLoadsIntoTheControlsAndComesBackUnchangedOnOK_Syslog.png"
    "value-list.png|CQueryValuesDlgGuiTest.TypingJoinsTheFilledFieldsAsTheUserTypes|CQueryValuesDlgGuiTest.TypingJoinsTheFilledFieldsAsTheUserTypes.png"
    "save-query.png|CSaveQueryDlgGuiTest.OkOnlyForATitleThatIsMoreThanBlanks|CSaveQueryDlgGuiTest.OkOnlyForATitleThatIsMoreThanBlanks.png"
    "column-layout.png|CColumnLayoutDlgGuiTest.ReordersHidesAndShowsColumnsAndHandsBackTheLayout|CColumnLayoutDlgGuiTest.ReordersHidesAndShowsColumnsAndHandsBackTheLayout.png"
    "column-layout-ticked.png|CColumnLayoutDlgGuiTest.ColumnsAreTickedByAClickOnTheirBoxOrTheSpaceBar|CColumnLayoutDlgGuiTest.ColumnsAreTickedByAClickOnTheirBoxOrTheSpaceBar.png"
    "side-bar-back.png|CMainFrameReportCommandsGuiTest.SelectionBringsBackTheSideBarOfTheWindowInFront|CMainFrameReportCommandsGuiTest.SelectionBringsBackTheSideBarOfTheWindowInFront.png"
    "percent-filter.png|Sqlite/CReportViewComposedQueryGuiTest.ASyslogPercentFilterShowsOnlyItsRowsByEveryLoad/Sqlite|Sqlite_CReportViewComposedQueryGuiTest.ASyslogPercentFilterShowsOnlyItsRowsByEveryLoad_Sqlite.png"
    "query-not-a-number.png|CQueryDlgGuiTest.TypedFilterTextsAreKeptAndNumbersThatAreNoneAreSaid|CQueryDlgGuiTest.TypedFilterTextsAreKeptAndNumbersThatAreNoneAreSaid.png"
    "highlighting.png|CReportViewGuiTest.FilledWindowShowsTextsImagesAndAgeColours|CReportViewGuiTest.FilledWindowShowsTextsImagesAndAgeColours.png"
    "hide-read.png|Sqlite/CReportViewQueriesLoadGuiTest.EachPickShowsTheRowsOfItsQuery/Sqlite|Sqlite_CReportViewQueriesLoadGuiTest.EachPickShowsTheRowsOfItsQuery_Sqlite.png"
    "record-details.png|CRecordBrowserKindGuiTest.StepsThroughTheOwnersRowsAndWrapsAround<(anonymous namespace)::SyslogKind>|CRecordBrowserKindGuiTest_5.StepsThroughTheOwnersRowsAndWrapsAround.png"
    "exclusion-list.png|CExclusionListDlgGuiTest.RowsShowEveryEntryInListOrder|CExclusionListDlgGuiTest.RowsShowEveryEntryInListOrder.png"
    "exclusion-entry.png|CExclusionListDlgGuiTest.EntryDialogNeedsAText|CExclusionListDlgGuiTest.EntryDialogNeedsAText.png"
    "html-options.png|CHTMLViewerGuiTest.FirstRunOffersTheSecondTableWithIcons|CHTMLViewerGuiTest.FirstRunOffersTheSecondTableWithIcons.png"
    "html-page.png|CReportHtmlGuiTest.BrowserShowsEachLayoutWithItsPictures|ReportHtml0.png"
    "logfile.png|CLogfileFormGuiTest.HeldLinesAppearInOrderWithTheirPicturesAndTheTimeOfShowing|CLogfileFormGuiTest.HeldLinesAppearInOrderWithTheirPicturesAndTheTimeOfShowing.png"
    "log-on.png|CUserAccountsGuiTest.LogOnAcceptsTheRightPasswordAndRefusesWrongOnesWithGrowingPauses|CUserAccountsGuiTest.LogOnAcceptsTheRightPasswordAndRefusesWrongOnesWithGrowingPauses-wrong.png"
    "user-accounts.png|CUserAccountsDlgGuiTest.AddChangeAndDeleteReachTheFileOnlyOnOk|CUserAccountsDlgGuiTest.AddChangeAndDeleteReachTheFileOnlyOnOk-added.png"
    "service-status.png|CMainFrameServiceGuiTest.ToolsMenuAndServiceButtonToggleOneSheet|CMainFrameServiceGuiTest.ToolsMenuAndServiceButtonToggleOneSheet.png"
    "service-log.png|CServicePageStatusGuiTest.ViewLogShowsOnlyARegularReadableFileAndAsPlainText|CServicePageStatusGuiTest.ViewLogShowsOnlyARegularReadableFileAndAsPlainText-large.png"
    "service-members.png|CServicePageMembersGuiTest.LoadingChecksExactlyTheStoredComputersAndWritesNothing|CServicePageMembersGuiTest.LoadingChecksExactlyTheStoredComputersAndWritesNothing.png"
    "service-filtering.png|CServicePageFilteringGuiTest.ShowingADatabaseWritesNothing|CServicePageFilteringGuiTest.ShowingADatabaseWritesNothing.png"
    "service-highlighting.png|CServicePageHighlightingsGuiTest.AFirstRunShowsTheReportWindowsDefaults|CServicePageHighlightingsGuiTest.AFirstRunShowsTheReportWindowsDefaults.png"
    "service-alarms.png|CServicePageAlarmsGuiTest.DefaultsWriteBothValuesEvenWhenTheyAreStored|CServicePageAlarmsGuiTest.DefaultsWriteBothValuesEvenWhenTheyAreStored.png"
    "service-store-forward.png|CServicePageStoreForwardGuiTest.StoredTargetsBecomeRowsSortedByAddressAndSaveWritesThemInThatOrder|CServicePageStoreForwardGuiTest.StoredTargetsBecomeRowsSortedByAddressAndSaveWritesThemInThatOrder.png"
    "forward-to.png|CServicePageStoreForwardGuiTest.ForwardToDialogKeepsOkDisabledUntilBothFieldsCanBeStored|CServicePageStoreForwardGuiTest.ForwardToDialogKeepsOkDisabledUntilBothFieldsCanBeStored-refused.png"
    "poll-window.png|CPollEventsGuiTest.LoadAllRecordsFillsTheChosenDatabaseAndRemembersTheChoice|CPollEventsGuiTest.LoadAllRecordsFillsTheChosenDatabaseAndRemembersTheChoice.png"
    "load-all-records.png|CPollEventsGuiTest.LoadAllRecordsDialogEnablesWhatItsBoxesAllow|CPollEventsGuiTest.LoadAllRecordsDialogEnablesWhatItsBoxesAllow.png"
    "local-event-logs.png|CLocalEventLogsDlgGuiTest.ListsTheLogsCheckedAndReportsCountAndRateOfTheLoad|CLocalEventLogsDlgGuiTest.ListsTheLogsCheckedAndReportsCountAndRateOfTheLoad-loaded.png"
    "event-log-manager.png|CEventLogMgrViewGuiTest.AFullLogShowsYesAndTheWarningImageUntilItIsCleared|CEventLogMgrViewGuiTest.AFullLogShowsYesAndTheWarningImageUntilItIsCleared.png"
    "audit-policy.png|CEventLogSettingsDlgsGuiTest.AuditPolicyRowsEnableTheirBoxesAndOkGivesTheWordsOfTheirCategories|CEventLogSettingsDlgsGuiTest.AuditPolicyRowsEnableTheirBoxesAndOkGivesTheWordsOfTheirCategories.png"
    "agents.png|CAgentsWindowGuiTest.RowPicturesAreATickACrossAnArrowAndAQuestionMark|CAgentsWindowGuiTest.RowPicturesAreATickACrossAnArrowAndAQuestionMark.png"
    "add-agents.png|CAgentsWindowGuiTest.AddedAgentsShowTheirAddressNameOrWhyTheyCannotBeReached|CAgentsWindowGuiTest.AddedAgentsShowTheirAddressNameOrWhyTheyCannotBeReached-AddAgents.png"
    "set-targets.png|CAgentsWindowGuiTest.SetTargetsSendsEveryOkToEachAgentAndKeepsNoPassword|CAgentsWindowGuiTest.SetTargetsSendsEveryOkToEachAgentAndKeepsNoPassword-SetTargets.png"
    "add-event.png|CTestMessagesGuiTest.ToolsMenuOpensBothDialogs|CTestMessagesGuiTest.ToolsMenuOpensBothDialogs-AddEvent.png"
    "add-syslog.png|CTestMessagesGuiTest.ToolsMenuOpensBothDialogs|CTestMessagesGuiTest.ToolsMenuOpensBothDialogs-AddSyslog.png"
    "odbc-configuration.png|CMainFrameDatabaseGuiTest.OdbcConfigurationOpensTheDialogAndItsOkReloadsTheReportWindows|CMainFrameDatabaseGuiTest.OdbcConfigurationOpensTheDialogAndItsOkReloadsTheReportWindows.png"
    "advanced-dsn.png|Sqlite/CODBCConfigurationDlgGuiTest.AdvancedKeepsPasswordsOutOfSightAndOkSavesTheParameters/Sqlite|Sqlite_CODBCConfigurationDlgGuiTest.AdvancedKeepsPasswordsOutOfSightAndOkSavesTheParameters_Sqlite.png"
    "purge.png|CMainFrameDatabaseGuiTest.PurgeOldRecordsOpensTheDialogThatReloadsTheReportWindows|CMainFrameDatabaseGuiTest.PurgeOldRecordsOpensTheDialogThatReloadsTheReportWindows.png"
    "delete-local.png|CMainFrameDatabaseGuiTest.DeleteLocalEntriesWorksOnPrimaryAndReloadsAfterADeletion|CMainFrameDatabaseGuiTest.DeleteLocalEntriesWorksOnPrimaryAndReloadsAfterADeletion.png"
    "web-site.png|Sqlite/CWebReportCreateTest.ASiteIsADatedTreeWithTheDisabledPagesGapAndTheRootPagePointsAtIt/Sqlite|WebReportSiteIndex.png"
    "web-reports.png|CWebReportsSheetGuiTest.ReportsAreSortedByTableWithTheirMarksAndEachTabIsPictured|CWebReportsSheetGuiTest.ReportsAreSortedByTableWithTheirMarksAndEachTabIsPictured-Reports.png"
    "web-reports-ftp.png|CWebReportsSheetGuiTest.TestAccessShowsEachLogEntryInARowAndNeverThePassword|CWebReportsSheetGuiTest.TestAccessShowsEachLogEntryInARowAndNeverThePassword.png"
    "web-report-save.png|CWebReportSaveDlgGuiTest.ATitleOfBlanksKeepsOkAndTestOff|CWebReportSaveDlgGuiTest.ATitleOfBlanksKeepsOkAndTestOff.png"
    "databases-bar.png|CMainFrameDatabaseGuiTest.ShowStatusAndTheDatabasesButtonToggleTheBarThatRefreshesWhenShown|CMainFrameDatabaseGuiTest.ShowStatusAndTheDatabasesButtonToggleTheBarThatRefreshesWhenShown.png"
    "sysaudit-window.png|Sqlite/CSysAuditWindowGuiTest.NewWindowFromTheMenuListsEveryEntryInDatabaseOrder/Sqlite|Sqlite_CSysAuditWindowGuiTest.NewWindowFromTheMenuListsEveryEntryInDatabaseOrder_Sqlite.png"
    "sysaudit-display.png|CSysAuditDisplayGuiTest.FullTwoRebuildsThePageAtOnceAndItsSectionsOpen|CSysAuditDisplayGuiTest.FullTwoRebuildsThePageAtOnceAndItsSectionsOpen.png"
    "sysaudit-definitions.png|Sqlite/CSysAuditDefnsGuiTest.DeletingTwoOfFourMarksTheCaptionAndClosingUnsavedAsks/Sqlite|Sqlite_CSysAuditDefnsGuiTest.DeletingTwoOfFourMarksTheCaptionAndClosingUnsavedAsks_Sqlite.png"
    "about.png|CAboutGuiTest.AboutBoxShowsTheVersionInformationAndOpensTheMakersSite|CAboutGuiTest.AboutBoxShowsTheVersionInformationAndOpensTheMakersSite.png"
    "report-diff-menu.png|Sqlite/CReportViewDiffLookupsGuiTest.TheContextMenuOffersTheDiffAndTheLookups/Sqlite|Sqlite_CReportViewDiffLookupsGuiTest.TheContextMenuOffersTheDiffAndTheLookups_Sqlite.png"
    "sysaudit-compare.png|CSysAuditCompareDlgGuiTest.ComparisonShowsCommonNewAndDeletedWithALinkedContentsList|CSysAuditCompareDlgGuiTest.ComparisonShowsCommonNewAndDeletedWithALinkedContentsList.png"
    "sysaudit-analysis.png|CSysAuditCompareDlgGuiTest.AnalysisDisablesTheSecondFileAndTheEntriesShown|CSysAuditCompareDlgGuiTest.AnalysisDisablesTheSecondFileAndTheEntriesShown.png"
    "sysaudit-page-as-text.png|CSysAuditPageViewGuiTest.AnEndedPageProcessIsReportedOnceAndThePageShownAsText|CSysAuditPageViewGuiTest.AnEndedPageProcessIsReportedOnceAndThePageShownAsText.png"
    "log-on-skipped.png|CStartupGuiTest.WithNoAccountYetOnlyAUserWhoMayWriteTheAccountsFileStartsWithoutLogOn|CStartupGuiTest.WithNoAccountYetOnlyAUserWhoMayWriteTheAccountsFileStartsWithoutLogOn.png"
    "default-layout.png|CMainFrameSettingsGuiTest.DefaultLayoutChecksTheEntryOfTheStoredKindAndNoneForOthers|CMainFrameSettingsGuiTest.DefaultLayoutChecksTheEntryOfTheStoredKindAndNoneForOthers-syslog.png"
    "report-scrolled.png|CReportListCtrlGuiTest.AScreenReaderFindsCellsAndHeadingsWhereTheyShowAfterScrolling|CReportListCtrlGuiTest.AScreenReaderFindsCellsAndHeadingsWhereTheyShowAfterScrolling.png"
    "menu-tools.png|CMainFrameStartupCommandsGuiTest.ToolsWebAndHelpMenusShowTheirPicturesAndTexts|CMainFrameStartupCommandsGuiTest.ToolsWebAndHelpMenusShowTheirPicturesAndTexts-Tools.png"
)

# A test name as a regular expression (CMake's) that matches only itself.
exact() {
    printf '%s' "$1" | sed 's/[][\\.*^$+?()|]/\\&/g'
}

tests=()
for entry in "${GUIDE_PICTURES[@]}"; do
    IFS='|' read -r _ test _ <<<"$entry"
    tests+=("$(exact "$test")")
done
# CTest names a parameterised test with its parameter after "  # ".
pattern="^($(IFS='|'; echo "${tests[*]}"))(  # .*)?\$"

cmake --build "$build" -j "${JOBS:-3}"

# A picture left from an earlier run must not pass for a new one.
for entry in "${GUIDE_PICTURES[@]}"; do
    IFS='|' read -r _ _ shot <<<"$entry"
    rm -f "$screenshots/$shot"
done

(cd "$build" && QT_QPA_PLATFORM=offscreen "$root/scripts/with-test-servers.sh" \
    ctest -R "$pattern" -j "${JOBS:-3}" --output-on-failure)

missing=()
for entry in "${GUIDE_PICTURES[@]}"; do
    IFS='|' read -r _ test shot <<<"$entry"
    [ -s "$screenshots/$shot" ] || missing+=("$shot (from $test)")
done
if [ "${#missing[@]}" -gt 0 ]; then
    printf 'refresh-guide-pictures: not written:\n' >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

mkdir -p "$pictures"
for entry in "${GUIDE_PICTURES[@]}"; do
    IFS='|' read -r name _ shot <<<"$entry"
    cp "$screenshots/$shot" "$pictures/$name"
done
echo "refresh-guide-pictures: ${#GUIDE_PICTURES[@]} pictures copied to docs/pictures/"
