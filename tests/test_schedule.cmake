# When the tests run, read by CTest once the tests are known (a name that is no longer a test is
# passed over). A test of a parameterised suite is named with its parameter's comment, as
# `ctest -N` lists it.
#
# The test that loads every core on purpose runs alone, so that its load falls on itself only.
set_tests_properties("ServerSound/ServerRoute.PlaysEveryNote/PulseAudioUnderLoad  # GetParam() = PulseAudioUnderLoad"
                     PROPERTIES RUN_SERIAL TRUE)

# How long the longest tests take, in seconds (a whole run on 15 cores, rounded up): CTest starts
# tests in the order of their cost, the highest first, so that a run with many jobs does not end
# waiting for a long test that started last. A test that takes more than about 10 s belongs here.
# After its first run in a build tree CTest keeps
# the times it measured itself (Testing/Temporary/CTestCostData.txt) and goes by those.
set_tests_properties("ServerSound/StoppedInAShell.TheMusicGoesOnWhereItStood/Late2500ms  # GetParam() = Late2500ms" PROPERTIES COST 39)
set_tests_properties("ServerSound.ADeviceSlowToOpenAfterASilencePlaysTheBuzzAndTheClosingTuneWhole" PROPERTIES COST 39)
set_tests_properties("ServerSound/StoppedInAShell.TheMusicGoesOnWhereItStood/Middle1500ms  # GetParam() = Middle1500ms" PROPERTIES COST 38)
set_tests_properties("ServerSound.SdlsPipeWireDriverWakesNothingAtASilentPromptAndPlaysTheNextSoundsWhole" PROPERTIES COST 38)
set_tests_properties("ServerSound/StoppedFromOutside.TheMusicIsLateByTheStopsAndNoMore/PulseAudio  # GetParam() = PulseAudio" PROPERTIES COST 37)
set_tests_properties("ServerSound/ServerRoute.PlaysEveryNote/PulseAudioUnderLoad  # GetParam() = PulseAudioUnderLoad" PROPERTIES COST 37)
set_tests_properties("ExampleFiles.ASemicolonSpreadsheetPlays" PROPERTIES COST 37)
set_tests_properties("ExampleFiles.AMoodleExportPlays" PROPERTIES COST 37)
set_tests_properties("ServerSound/StoppedInAShell.TheMusicGoesOnWhereItStood/Early50ms  # GetParam() = Early50ms" PROPERTIES COST 36)
set_tests_properties("ServerSound/ServerRoute.PlaysEveryNote/PulseAudio  # GetParam() = PulseAudio" PROPERTIES COST 36)
set_tests_properties("ServerSound/ServerRoute.PlaysEveryNote/AlsaRoutedIntoPulseAudio  # GetParam() = AlsaRoutedIntoPulseAudio" PROPERTIES COST 36)
set_tests_properties("ServerSound.AServerStalledForAMomentMissesNothing" PROPERTIES COST 36)
set_tests_properties("ServerSound/StoppedFromOutside.TheMusicIsLateByTheStopsAndNoMore/PipeWire  # GetParam() = PipeWire" PROPERTIES COST 35)
set_tests_properties("ServerSound.AServerThatAnswersLateJoinsTheRunOnTime" PROPERTIES COST 35)
set_tests_properties("ServerSound/ServerSlowAfterASilence.PlaysTheBuzzWhole/PulseAudioConnections500msSlow  # GetParam() = PulseAudio 0 ms, every connection 500 ms slow" PROPERTIES COST 26)
set_tests_properties("ServerSound.AServerStalledInATuneCostsNothingButTheStall" PROPERTIES COST 35)
set_tests_properties("GameExits.StopRequestsEndTheRunWhileOutputIsHeld" PROPERTIES COST 35)
set_tests_properties("ServerSound/ServerRoute.PlaysEveryNote/PipeWireThroughSdlsOwnDriver  # GetParam() = PipeWireThroughSdlsOwnDriver" PROPERTIES COST 34)
set_tests_properties("ServerSound/ServerRoute.PlaysEveryNote/PipeWireThroughItsPulseServer  # GetParam() = PipeWireThroughItsPulseServer" PROPERTIES COST 34)
set_tests_properties("ServerSound.AServerFarAwayIsHeardAfterTheFirstBuffersAndTheLossIsTold" PROPERTIES COST 34)
set_tests_properties("ServerSound.AServerBehindASlowLinkLosesNoMoreThanTheFirstBuffers" PROPERTIES COST 34)
set_tests_properties("GamePlay.RightAndWrongAnswersThenAnotherGameAndOut" PROPERTIES COST 33)
set_tests_properties("ServerSound.AServerKilledInATuneAndStartedAgainIsFoundByTheNextSound" PROPERTIES COST 33)
set_tests_properties("GameFaults.CtrlCTwiceAtAnyMomentEndsAtOnceWithTheTerminalBack" PROPERTIES COST 33)
set_tests_properties("GameSound.CapturedStreamHoldsOpeningBuzzAndClosing" PROPERTIES COST 31)
set_tests_properties("GameExits.KeysTypedWhileTheLastTuneEndsNeverReachTheShell" PROPERTIES COST 31)
set_tests_properties("GameInAShell.InTheBackgroundThenFgTakesTheTerminal" PROPERTIES COST 26)
set_tests_properties("Formats/BankGame.PlaysEveryQuestionOfTheFileOnce/Gift  # GetParam() = 1" PROPERTIES COST 26)
set_tests_properties("Formats/BankGame.PlaysEveryQuestionOfTheFileOnce/Csv  # GetParam() = 0" PROPERTIES COST 26)
set_tests_properties("ServerSound.AServerKilledAtAPromptIsToldOfAfterTheGame" PROPERTIES COST 22)
set_tests_properties("GamePlay.CountOptionStartsTheFirstGameWithoutThePrompt" PROPERTIES COST 21)
set_tests_properties("GamePlay.CtrlCEndsTheGameAfterTheQueuedMusic" PROPERTIES COST 17)
set_tests_properties("GameExits.StopRequestsEndTheRunAtOnceDuringMusic" PROPERTIES COST 17)
set_tests_properties("QuestionFiles.MarksStayOnTheirLettersAndWideCharactersTakeTwoCells" PROPERTIES COST 16)
set_tests_properties("GameExits.TheSecondGameOffersTheRecordsStillUnasked" PROPERTIES COST 16)
set_tests_properties("GameExits.NoColorKeepsTheTerminalsOwnColours" PROPERTIES COST 16)
set_tests_properties("GamePlay.ForgivingCtrlDAndTheScoreLeftOnTheShellsScreen" PROPERTIES COST 14)
set_tests_properties("GameInAShell.KilledWhileOutputIsHeldItStillLeavesItsScreen" PROPERTIES COST 12)
set_tests_properties("GameFaults.FailingOrVanishingSoundDeviceKeepsTheTiming" PROPERTIES COST 12)
set_tests_properties("GameExits.ACrashShowsWhatLibrariesSaidAndANormalEndDoesNot" PROPERTIES COST 12)
set_tests_properties("GamePlay.TerminateAndHangUpEndTheRunCleanly" PROPERTIES COST 11)
set_tests_properties("GameFaults.ACrashStillGivesTheTerminalBack" PROPERTIES COST 11)
