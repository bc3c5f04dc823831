/*
 * Shows and manages the user's own target curves: a list of saved curve files on the left, and the
 * loaded curve's plot, figures and song list on the right. Its buttons learn a new curve from a
 * folder, make the loaded curve the target, delete it, or cancel a running build. Folder listings
 * and curve files are read through ui::readInBackground, and each request takes a number from
 * listAsked or loadAsked, so a result that arrives after a newer request is dropped. refresh reads
 * the assistant's target-curve builder for progress and finished results, sets the buttons, and
 * repaints the card only when a key of what the card draws has changed. Clicking a song toggles
 * whether it counts, then re-aggregates the curve and saves it back to its file.
 */
#include "ui/overlays/CurveOverlay.h"
#include "processor/GermanText.h"

#include "assistant/AssistantTargets.h"
#include "audiofiles/AudioFileDecoder.h"
#include "assistant/SongAnalysis.h"
#include "assistant/TargetCurveBuilder.h"
#include "processor/AnalyserFeeds.h"
#include "processor/AssistantControl.h"
#include "processor/MeterReadings.h"
#include "processor/ParameterControl.h"
#include "ui/overlays/CurveOverlayLogic.h"
#include "ui/overlays/OverlayBackdrop.h"
#include "ui/widgets/BackgroundRead.h"
#include "ui/widgets/FileDialogs.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

#include <cmath>
#include <utility>

namespace
{
    namespace colours = ui::colours;

    namespace texts
    {
        const char* const learn = "Aus Ordner lernen \xe2\x80\xa6";
        const char* const use = "Als Klangziel verwenden";
        const char* const useTip = "Diese Kurve f\xc3\xbcr Assistent, Tonbalance und KI-Br\xc3\xbc" "cke verwenden (wird im Projekt gespeichert)";
        const char* const remove = "L\xc3\xb6schen";
        const char* const removeArmed = "Wirklich l\xc3\xb6schen?";
        const char* const cancel = "Abbrechen";
        const char* const close = "Schlie\xc3\x9f" "en";
        const char* const chooserTitle = "Ordner mit Lieblings-Masters";
        const char* const title = "EIGENE ZIELKURVEN";
        const char* const subtitle = "Das Klangziel aus deinen Lieblings-Masters lernen";
        const char* const saved = "GESPEICHERT";
        const char* const active = "aktiv";
        const char* const noCurves = "Noch keine eigene Zielkurve. Lege 10 bis 30 Songs in einen Ordner, die so klingen, wie dein Master "
                                     "klingen soll, und klicke \xc2\xbb" "Aus Ordner lernen \xe2\x80\xa6\xc2\xab.";
        const char* const listing = "Wird geladen \xe2\x80\xa6";
        const char* const curve = "KURVE";
        // Same order as legendColours and legendX in paintCurvePlot: the own curve, its spread,
        // the built-in balanced curve, and the live master.
        const char* const legend[] = { "Eigene Kurve", "Streuung der Songs", "- - Ausgewogen (eingebaut)", "Dein Master jetzt" };
        const char* const songsHint = "Songs anklicken zum Ab- oder Zuw\xc3\xa4hlen. Starke Abweichung = passt klanglich weniger zu den anderen.";
    } // namespace texts

    // Colours of this overlay that the palette does not name.
    const juce::Colour rowFill { 0x10ffffffu };
    // Tint behind every even row of the song list, so long lists stay readable.
    const juce::Colour evenSongRow { 0x0cffffffu };
    // Colour of a song's deviation figure once it exceeds 3 dB; see paintListBoxItem.
    const juce::Colour strongDeviation { 0xffff8a6au };

    // Fixed to one decimal place: 2.34 becomes "2.3".
    juce::String withOneDecimal (float value) { return juce::String (value, 1); }
    juce::String level (float db) { return ui::curves::levelText (db); }

    /** The ±12 dB plot of the curve card. */
    struct GainPlot
    {
        ui::PlotArea area;

        // Maps a gain to a y coordinate with 0 dB in the middle and ±12 dB at the edges, clamped
        // so larger gains stick to the border. With area.y 100 and area.h 200: 6 dB gives 200 -
        // 6/12 * 100 = 150, and 20 dB is clamped to 100.
        float y (float db) const
        {
            const float centre = area.y + area.h * 0.5f;
            return juce::jlimit (area.y, area.y + area.h, centre - db / 12.0f * area.h * 0.5f);
        }

        // Logarithmic frequency axis from 20 Hz at the left edge across three decades to 20 kHz at
        // the right. A band centred on 200 Hz gives log(10)/log(1000) = 1/3 of the width.
        float bandX (int band) const
        {
            return area.x + (float) (std::log (bandCentreHz (band) / 20.0) / std::log (1000.0)) * area.w;
        }

        // One point per band, left to right. With an offset, each point is values + sign * offset,
        // which paintCurvePlot uses for the upper edge of the spread band.
        juce::Path bandCurvePath (const BandCurve& values, const BandCurve* offset = nullptr, float sign = 1.0f) const
        {
            juce::Path path;

            for (int i = 0; i < bandCurveSize; ++i)
            {
                const float v = values[(size_t) i] + (offset != nullptr ? sign * (*offset)[(size_t) i] : 0.0f);
                const juce::Point<float> point (bandX (i), y (v));

                if (i == 0)
                    path.startNewSubPath (point);
                else
                    path.lineTo (point);
            }

            return path;
        }
    };

    GainPlot gainPlotFor (juce::Rectangle<float> plotBounds)
    {
        GainPlot plot;
        // Insets leave 34 units on the right, where paintCurvePlot writes the dB labels from
        // area.x + area.w + 3. Vertically 7 units are left above and 19 below. Sizes never go
        // negative on a tiny plot.
        plot.area.x = plotBounds.getX() + 1.0f;
        plot.area.y = plotBounds.getY() + 7.0f;
        plot.area.w = juce::jmax (0.0f, plotBounds.getWidth() - 34.0f);
        plot.area.h = juce::jmax (0.0f, plotBounds.getHeight() - 26.0f);
        return plot;
    }

    // The master's line is drawn only from a live spectrum: loud enough, and with data in every
    // band up to 15 kHz (a band above may be empty at low sample rates).
    bool masterSpectrumUsable (const ProcessorFaces& faces, BandCurve& spectrum)
    {
        // Written as a negated comparison so a NaN loudness also counts as too quiet. At -60 LUFS
        // or below no line is drawn.
        if (! (faces.meters.outputShortTermLufs.load() > -60.0f))
            return false;

        for (int i = 0; i < bandCurveSize; ++i)
        {
            // The spectrum is filled band by band while it is checked. On an early false return
            // the caller must not use the partly filled array, and neither caller does.
            spectrum[(size_t) i] = faces.meters.spectrumDb[i].load();

            // A band at or below -130 dB counts as empty. It rejects the spectrum only if its
            // centre is at or below 15 kHz.
            if (! (spectrum[(size_t) i] > -130.0f) && ! (bandCentreHz (i) > 15000.0))
                return false;
        }

        return true;
    }

    // What a background listing hands back to the message thread: the folder it listed and what it
    // found there.
    struct FolderListing
    {
        juce::File folder;
        targets::CurveListing listing;
    };

    // ok is false when the file could not be parsed or holds a curve without a name; such a read
    // changes nothing shown.
    struct ReadCurve
    {
        targets::Curve curve;
        bool ok = false;
    };
} // namespace

CurveOverlay::CurveOverlay (const ProcessorFaces& p, CurveLister listSaved)
    : faces (p), songList ("Songs", this), lister (std::move (listSaved))
{
    learnButton.setButtonText (utf8 (texts::learn));
    learnButton.setTooltip (ui::curves::learnTooltip (audioFile::songFormatNames()));
    learnButton.setColour (juce::TextButton::buttonColourId, colours::warning);
    learnButton.setColour (juce::TextButton::textColourOffId, colours::white);
    useButton.setButtonText (utf8 (texts::use));
    useButton.setTooltip (utf8 (texts::useTip));
    deleteButton.setButtonText (utf8 (texts::remove));
    cancelButton.setButtonText (utf8 (texts::cancel));
    closeButton.setButtonText (utf8 (texts::close));

    learnButton.onClick = [this] { chooseFolder(); };
    useButton.onClick = [this] { useAsTarget(); };
    deleteButton.onClick = [this] { deleteCurve(); };
    cancelButton.onClick = [this] { cancelLearning(); };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    songList.setRowHeight (22);
    songList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    songList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    for (auto* child : std::initializer_list<juce::Component*> { &learnButton, &useButton, &deleteButton, &cancelButton, &closeButton, &songList })
        addAndMakeVisible (child);

    // The first listing arrives later, on the message thread; only then can the active or first
    // curve be chosen and loaded.
    reloadCurveList ([this] { showOwnOrFirstCurve(); });
    refresh();
}

void CurveOverlay::showOwnOrFirstCurve()
{
    targets::Curve own;
    // The assistant's own target is matched by name against the saved list; -1 when there is none
    // or it is not in the list.
    const int ownIndex = faces.assistant.getOwnTargetCurve (own) ? indexOfCurve (own.name) : -1;

    if (ownIndex >= 0)
        loadCurve (ownIndex);
    else if (! curves.empty())
        loadCurve (0);
}

CurveOverlay::~CurveOverlay()
{
    // Closing the editor hides the overlay without telling it; nobody looks at the spectrum then.
    faces.feeds.curveViewOpen.store (false);
}

void CurveOverlay::refresh()
{
    auto& builder = faces.assistant.targetCurveBuilder();
    targets::Curve result;
    juce::String status;

    // takeResult gives a finished build's curve and status once, so this block runs once per
    // build.
    if (builder.takeResult (result, status))
    {
        statusText = status;

        // A build that kept no songs leaves the name empty, so the listing is reloaded but no
        // curve is loaded. Otherwise the new curve is loaded once the listing that contains its
        // file has arrived.
        reloadCurveList ([this, learned = result.songCount > 0 ? result.name : juce::String()]
                         {
                             if (const int index = learned.isNotEmpty() ? indexOfCurve (learned) : -1; index >= 0)
                                 loadCurve (index);
                         });
    }

    const bool running = builder.isThreadRunning();
    // Whether a build runs, whether cancel was asked, whether a curve is loaded and how many songs
    // it uses decide which buttons can be pressed.
    const auto states = ui::curves::buttonStates (running, builder.cancel.load(), curveLoaded, shownCurve.songCount);

    // "Abbrechen" takes the learn button's place while a build runs.
    cancelButton.setVisible (states.cancelVisible);
    learnButton.setVisible (! states.cancelVisible);
    ui::setEnabledDimmed (cancelButton, states.cancelEnabled);
    ui::setEnabledDimmed (learnButton, states.learnEnabled);
    ui::setEnabledDimmed (useButton, states.useEnabled);
    ui::setEnabledDimmed (deleteButton, states.deleteEnabled);

    // The card shows the build's progress and the live master spectrum; clicks repaint for
    // themselves. Nothing outside the card changes.
    ui::ShownKey key;
    // The key holds every value the card's drawing depends on. A build's progress, a newly loaded
    // curve or a scroll therefore changes it, and repaints.
    key.add (running).add (builder.processed.load()).add (builder.total.load()).add (curveLoaded).add (firstCurveRow).add ((int) curves.size());
    targets::Curve own;
    // The free texts are joined with separators, so different strings cannot run together into the
    // same key.
    const auto texts = statusText + "|" + silentFilesText + "|" + builder.currentFileName() + "|" + shownCurve.name + "|"
                       + (faces.assistant.getOwnTargetCurve (own) ? own.name : juce::String());
    key.add (texts.toRawUTF8(), texts.getNumBytesAsUTF8());

    // The spectrum enters the key only while the master line will be drawn, so the line's
    // appearing, vanishing and moving all repaint.
    if (BandCurve spectrum {}; masterSpectrumUsable (faces, spectrum))
        key.add (spectrum.data(), sizeof (spectrum));

    if (shown.changed (key))
        repaint (cardBounds.getSmallestIntegerContainer());
}

void CurveOverlay::loadCurve (int index)
{
    // Also a load still under way is no longer wanted.
    const int request = ++loadAsked;

    // An index outside the list loads nothing: deleteCurve passes -1 to clear the view and disarm
    // the button.
    if (index >= 0 && index < (int) curves.size())
    {
        const auto file = curves[(size_t) index].file;

        ui::readInBackground<ReadCurve> (*this,
                                         [file]
                                         {
                                             ReadCurve read;
                                             read.ok = targets::loadCurveFile (file, read.curve) && read.curve.name.isNotEmpty();
                                             return read;
                                         },
                                         [this, request, file] (ReadCurve read)
                                         {
                                             // A newer loadCurve has been called since this read
                                             // began; its own read will update the view.
                                             if (request != loadAsked)
                                                 return;

                                             loadTaken = request;

                                             if (read.ok)
                                             {
                                                 // The songs are sorted before they become the list's
                                                 // rows, so row numbers in listBoxItemClicked and
                                                 // paintListBoxItem index this sorted order.
                                                 ui::curves::sortSongsForList (read.curve.songs);
                                                 shownCurve = std::move (read.curve);
                                                 shownFile = file;
                                                 curveLoaded = true;
                                                 // Scrolls the saved list, if needed, so the curve
                                                 // just loaded is in view.
                                                 firstCurveRow = ui::curves::firstRowShowing (listBounds, firstCurveRow, (int) curves.size(),
                                                                                              indexOfShownCurve());
                                             }

                                             // Runs whether or not the read succeeded, so a failed
                                             // read leaves the previous curve visible and
                                             // refreshed.
                                             songList.updateContent();
                                             songList.repaint();
                                             repaint (ui::overlay::cardArea (cardBounds));
                                             refresh();
                                         });
    }
    else
    {
        // Nothing to wait for, so this request counts as answered at once.
        loadTaken = request;
    }

    // These steps run at once, before any background read ends. Choosing or clearing a curve
    // always disarms a pending delete.
    deleteArmed = false;
    deleteButton.setButtonText (utf8 (texts::remove));
    songList.updateContent();
    songList.repaint();
    repaint (ui::overlay::cardArea (cardBounds));
}

void CurveOverlay::reloadCurveList (std::function<void()> then)
{
    // Numbered like loadCurve, so only the newest listing is applied.
    const int request = ++listAsked;

    // Callbacks are queued, not tied to their own request. A callback asked for with a listing
    // that gets superseded still runs, after the newest listing.
    if (then)
        afterListing.push_back (std::move (then));

    ui::readInBackground<FolderListing> (*this,
                                         [list = lister] { return FolderListing { targets::curveFolder(), list() }; },
                                         [this, request] (FolderListing listing)
                                         {
                                             if (request != listAsked)
                                                 return;

                                             listTaken = request;
                                             curveFolder = listing.folder;
                                             curves = std::move (listing.listing.curves);

                                             juce::StringArray silent;
                                             for (const auto& file : listing.listing.silentFiles)
                                                 silent.add (file.getFileName());
                                             // Files the listing found without sound are reported
                                             // by name beside the status.
                                             silentFilesText = silent.isEmpty() ? juce::String() : ui::curves::texts::silentFiles (silent);

                                             // The list may have grown or shrunk, so the first
                                             // drawn row is clamped again and kept on the shown
                                             // curve.
                                             firstCurveRow = ui::curves::firstRowShowing (listBounds, firstCurveRow, (int) curves.size(),
                                                                                          indexOfShownCurve());

                                             // What waited for an older listing waits for this one, in the order asked.
                                             for (auto& waiting : std::exchange (afterListing, {}))
                                                 waiting();

                                             repaint (cardBounds.getSmallestIntegerContainer());
                                             refresh();
                                         });
}

int CurveOverlay::indexOfCurve (const juce::String& name) const
{
    // Names may repeat among the files. The file this name would have in the curve folder wins;
    // otherwise the first match in list order is used, and -1 if none has the name.
    const auto ownFile = targets::curveFileIn (curveFolder, name);
    int first = -1;

    for (size_t i = 0; i < curves.size(); ++i)
    {
        if (curves[i].name != name)
            continue;

        if (curves[i].file == ownFile)
            return (int) i;

        if (first < 0)
            first = (int) i;
    }

    return first;
}

// Matched by file, not name, so the right row is marked when two curves share a name; -1 while
// nothing is loaded.
int CurveOverlay::indexOfShownCurve() const
{
    if (! curveLoaded)
        return -1;

    for (size_t i = 0; i < curves.size(); ++i)
        if (curves[i].file == shownFile)
            return (int) i;

    return -1;
}

juce::Rectangle<float> CurveOverlay::curveRowBounds (int i) const
{
    return ui::curves::curveRowBounds (listBounds, i);
}

void CurveOverlay::visibilityChanged()
{
    // While set, the processor publishes the master's third-octave spectrum for the plot.
    faces.feeds.curveViewOpen.store (isVisible());
}

void CurveOverlay::mouseDown (const juce::MouseEvent& e)
{
    // -1 when the click lies outside every drawn curve row.
    const int index = ui::curves::curveAt (listBounds, e.position, firstCurveRow, (int) curves.size());

    if (index < 0)
        return;

    loadCurve (index);
    refresh();
}

void CurveOverlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listBounds.contains (e.position) || wheel.deltaY == 0.0f)
        return;

    // Wheel up moves to earlier rows, wheel down to later ones. Each event moves one row, however
    // large the delta.
    const int step = wheel.deltaY > 0.0f ? -1 : 1;
    const int first = ui::curves::clampFirstRow (listBounds, firstCurveRow + step, (int) curves.size());

    if (first != firstCurveRow)
    {
        firstCurveRow = first;
        repaint (ui::overlay::cardArea (cardBounds));
    }
}

// Rows of the song list are the songs of the shown curve; none while nothing is loaded.
int CurveOverlay::getNumRows()
{
    return (int) shownCurve.songs.size();
}

void CurveOverlay::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) shownCurve.songs.size())
        return;

    auto& song = shownCurve.songs[(size_t) row];
    // Toggling a song rebuilds the curve from the songs still in use, then writes it back to the
    // curve's own file.
    song.use = ! song.use;
    targets::aggregateCurve (shownCurve);

    if (! targets::saveCurveToFile (shownCurve, shownFile))
        statusText = ui::curves::texts::saveFailed (shownCurve.name);

    targets::Curve own;

    // If this curve is the active target, the assistant gets the new version at once, but only
    // while at least one song is still in use. With none left, the assistant keeps the version it
    // had.
    if (faces.assistant.getOwnTargetCurve (own) && own.name == shownCurve.name && shownCurve.songCount > 0)
        faces.assistant.setOwnTargetCurve (shownCurve);

    songList.repaint();
    refresh();
}

void CurveOverlay::chooseFolder()
{
    // The start folder is found first, then the folder dialog opens.
    ui::whenStartFolderFound (*this, ui::musicFolderOrHome, [this] (const juce::File& startFolder) {
        // The dialog's answer comes back later. The safe pointer is null by then if the overlay
        // was destroyed, and the answer is ignored.
        ui::chooseFolderAsync (folderChooser, utf8 (texts::chooserTitle), startFolder, ui::dialogParent (*this),
                               [safe = juce::Component::SafePointer<CurveOverlay> (this)] (const juce::File& folder)
                               {
                                   if (safe != nullptr)
                                       safe->onFolderChosen (folder);
                               });
    });
}

void CurveOverlay::onFolderChosen (const juce::File& folder)
{
    // Whether the folder is still there the builder finds out on its worker, and says so.
    if (folder.getFullPathName().isNotEmpty())
        learnFromFolder (folder);
}

void CurveOverlay::learnFromFolder (const juce::File& folderOrFile)
{
    auto& builder = faces.assistant.targetCurveBuilder();

    // A second learn while a build runs is ignored; the running build keeps going.
    if (! builder.isThreadRunning())
        builder.startFromFolder (folderOrFile, ui::curves::learnedCurveBaseName (folderOrFile));

    // The old message is cleared so that the build's own status, taken in refresh, replaces it.
    statusText.clear();
    refresh();
}

void CurveOverlay::useAsTarget()
{
    if (! curveLoaded || shownCurve.songCount <= 0)
        return;

    // Both the assistant's tone choice and the balance target are switched to the own curve, and
    // the assistant is given this curve.
    faces.assistant.setOwnTargetCurve (shownCurve);
    faces.parameters.setParameterValue ("ast_tone", (float) ToneChoice::ownCurve);
    faces.parameters.setParameterValue ("bal_target", (float) ToneChoice::ownCurve);
    statusText = ui::curves::texts::useAsTargetDone (shownCurve.name, shownCurve.lufs);
    repaint (ui::overlay::cardArea (cardBounds));
}

void CurveOverlay::deleteCurve()
{
    if (! curveLoaded)
        return;

    // The first press only arms the button and changes its text. A second press, with no other
    // load between, deletes.
    if (! deleteArmed)
    {
        deleteArmed = true;
        deleteButton.setButtonText (utf8 (texts::removeArmed));
        return;
    }

    const auto name = shownCurve.name;

    // When the file cannot be deleted, the curve stays loaded and the button is disarmed, so a new
    // attempt needs two presses again.
    if (! shownFile.deleteFile())
    {
        statusText = ui::curves::texts::deleteFailed (name);
        deleteArmed = false;
        deleteButton.setButtonText (utf8 (texts::remove));
        repaint (ui::overlay::cardArea (cardBounds));
        return;
    }

    statusText = ui::curves::texts::deleted (name);
    curveLoaded = false;
    shownCurve = targets::Curve();
    shownFile = juce::File();

    // Loading disarms the button, also with nothing left to load.
    loadCurve (-1);
    // Once the new listing without the deleted file has arrived, the first curve is loaded, or
    // nothing when none are left.
    reloadCurveList ([this] { loadCurve (curves.empty() ? -1 : 0); });
    refresh();
}

void CurveOverlay::cancelLearning()
{
    auto& builder = faces.assistant.targetCurveBuilder();

    if (! builder.isThreadRunning())
        return;

    // Returns at once, also while the worker is stuck in a read: the build ends now, refresh takes
    // "Abgebrochen." over, and the worker ends on its own, its findings thrown away.
    builder.stop();
    refresh();
}

void CurveOverlay::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A fixed 980 by 620 card centred in the overlay. In a 1200 by 800 overlay it starts at (110,
    // 90). The saved list and the curve area sit side by side inside it, both 480 high from 76
    // below the card's top.
    cardBounds = { (w - 980.0f) / 2.0f, (h - 620.0f) / 2.0f, 980.0f, 620.0f };
    listBounds = { cardBounds.getX() + 26.0f, cardBounds.getY() + 76.0f, 270.0f, 480.0f };
    curveBounds = { cardBounds.getX() + 310.0f, cardBounds.getY() + 76.0f, 644.0f, 480.0f };
    plotBounds = { curveBounds.getX() + 12.0f, curveBounds.getY() + 32.0f, curveBounds.getWidth() - 24.0f, 220.0f };

    // Casts cut off the fraction instead of rounding, so a card at x 110.5 places its buttons from
    // x 110 plus the offsets.
    const auto truncated = [] (float x, float y, float width, float height)
    { return juce::Rectangle<int> ((int) x, (int) y, (int) width, (int) height); };

    const float bx = listBounds.getX() + 12.0f, bw = listBounds.getWidth() - 24.0f, bottom = listBounds.getBottom();
    // The three buttons stack up from the list's bottom: learn at 112 above it, use at 76, delete
    // at 42. Cancel takes learn's exact place, as refresh shows only one of the two.
    learnButton.setBounds (truncated (bx, bottom - 112.0f, bw, 30.0f));
    cancelButton.setBounds (learnButton.getBounds());
    useButton.setBounds (truncated (bx, bottom - 76.0f, bw, 28.0f));
    deleteButton.setBounds (truncated (bx, bottom - 42.0f, bw, 28.0f));
    closeButton.setBounds (truncated (cardBounds.getRight() - 166.0f, cardBounds.getBottom() - 50.0f, 140.0f, 32.0f));
    // The 48 units under the plot hold the two text lines of paintFigures. With the curve area 480
    // high, the song list spans from 300 to 470 below its top, 170 high.
    songList.setBounds (truncated (curveBounds.getX() + 12.0f, plotBounds.getBottom() + 48.0f, curveBounds.getWidth() - 24.0f,
                                   curveBounds.getBottom() - plotBounds.getBottom() - 58.0f));

    // A new size can change how many rows fit, so the first drawn row is clamped again.
    firstCurveRow = ui::curves::firstRowShowing (listBounds, firstCurveRow, (int) curves.size(), indexOfShownCurve());
}

void CurveOverlay::paint (juce::Graphics& g)
{
    // Beside the card only the backdrop is repainted, along its edges only its rim.
    if (ui::overlay::drawBackdropAndRim (g, colours::withAlphaFraction (colours::background, 0.72f), cardBounds, { colours::outline })
        != ui::overlay::CardReach::inside)
        return;

    const auto card = cardBounds;

    ui::drawSectionTitle (g, utf8 (texts::title), { card.getX() + 26.0f, card.getY() + 20.0f, card.getWidth() - 52.0f, 16.0f },
                          juce::Justification::centredLeft);
    g.setColour (colours::white);
    g.setFont (ui::makeFont (22.0f, ui::bold));
    g.drawText (utf8 (texts::subtitle), juce::Rectangle<float> (card.getX() + 26.0f, card.getY() + 36.0f, card.getWidth() - 52.0f, 32.0f),
                juce::Justification::centredLeft, true);

    paintSavedCurves (g);
    paintProgress (g);
    paintCurvePlot (g);
    paintFigures (g);

    // The status and the list of silent files share one line, and it is drawn only when at least
    // one of them is set.
    if (const auto status = juce::StringArray (statusText, silentFilesText).joinIntoString (" ").trim(); status.isNotEmpty())
    {
        g.setColour (colours::accent);
        g.setFont (ui::makeFont (12.0f, ui::bold));
        g.drawFittedText (status, juce::Rectangle<float> (card.getX() + 26.0f, card.getBottom() - 50.0f, card.getWidth() - 220.0f, 32.0f).toNearestInt(),
                          juce::Justification::centredLeft, 2);
    }
}

void CurveOverlay::paintSavedCurves (juce::Graphics& g)
{
    ui::drawCard (g, listBounds, 12.0f);
    ui::drawSectionTitle (g, utf8 (texts::saved), { listBounds.getX() + 14.0f, listBounds.getY() + 10.0f, 200.0f, 16.0f },
                          juce::Justification::centredLeft);

    if (curves.empty())
    {
        // Until the first listing arrives the list is not known to be empty.
        g.setColour (colours::muted);
        g.setFont (ui::makeFont (12.0f, ui::italic));
        // listTaken differs from listAsked while a listing is still on its way.
        g.drawFittedText (utf8 (listTaken != listAsked ? texts::listing : texts::noCurves),
                          juce::Rectangle<float> (listBounds.getX() + 12.0f, listBounds.getY() + 34.0f, listBounds.getWidth() - 24.0f, 90.0f).toNearestInt(),
                          juce::Justification::topLeft, 5);
        return;
    }

    targets::Curve own;
    const int ownIndex = faces.assistant.getOwnTargetCurve (own) ? indexOfCurve (own.name) : -1;
    const int shownIndex = indexOfShownCurve();
    const int rows = ui::curves::visibleCurveRows (listBounds);

    for (int row = 0; row < rows && firstCurveRow + row < (int) curves.size(); ++row)
    {
        const int index = firstCurveRow + row;
        const auto bounds = curveRowBounds (row);

        if (index == shownIndex)
        {
            g.setColour (colours::withAlphaFraction (colours::blue, 0.28f));
            g.fillRoundedRectangle (bounds, 8.0f);
            g.setColour (colours::blue);
            g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
        }
        else
        {
            g.setColour (rowFill);
            g.fillRoundedRectangle (bounds, 8.0f);
        }

        // Room is kept on the right of the active curve's row for the pill, so its name is cut off
        // before it.
        const float badge = index == ownIndex ? 52.0f : 0.0f;
        g.setColour (colours::white);
        g.setFont (ui::makeFont (13.0f, ui::bold));
        g.drawText (curves[(size_t) index].name, juce::Rectangle<float> (bounds.getX() + 10.0f, bounds.getY(), bounds.getWidth() - 20.0f - badge, 40.0f),
                    juce::Justification::centredLeft, true);

        if (index == ownIndex)
        {
            const juce::Rectangle<float> pill (bounds.getRight() - 50.0f, bounds.getY() + 11.0f, 42.0f, 18.0f);
            g.setColour (colours::warning);
            g.fillRoundedRectangle (pill, 9.0f);
            g.setColour (colours::white);
            g.setFont (ui::makeFont (10.5f, ui::bold));
            g.drawText (utf8 (texts::active), pill, juce::Justification::centred, false);
        }
    }

    // A thin scroll bar tells that more curves wait below or above the drawn rows.
    if ((int) curves.size() > rows && rows > 0)
    {
        const float top = curveRowBounds (0).getY(), height = curveRowBounds (rows - 1).getBottom() - top;
        const float count = (float) curves.size();
        g.setColour (colours::border);
        g.fillRoundedRectangle (listBounds.getRight() - 9.0f, top, 3.0f, height, 1.5f);
        g.setColour (colours::outline);
        // The thumb's start and length are the first drawn row and the drawn rows as shares of all
        // curves. With 12 curves, 8 rows and the first row 4, it starts a third of the way down
        // and covers two thirds.
        g.fillRoundedRectangle (listBounds.getRight() - 9.0f, top + height * (float) firstCurveRow / count, 3.0f, height * (float) rows / count, 1.5f);
    }
}

void CurveOverlay::paintProgress (juce::Graphics& g)
{
    auto& builder = faces.assistant.targetCurveBuilder();

    if (! builder.isThreadRunning())
        return;

    const int processed = builder.processed.load(), total = builder.total.load();
    const auto track = ui::curves::progressTrackBounds (listBounds);

    g.setColour (colours::background);
    g.fillRoundedRectangle (track, 8.0f);

    g.setGradientFill (juce::ColourGradient (colours::accent, track.getX(), 0.0f, colours::warning, track.getRight(), 0.0f, false));
    // At least 16 units wide, so a started build shows a bar even with nothing processed yet.
    g.fillRoundedRectangle (track.withWidth (juce::jmax (16.0f, ui::curves::progressFraction (processed, total) * track.getWidth())), 8.0f);

    g.setColour (colours::text);
    g.setFont (ui::makeFont (11.5f, ui::plain));
    g.drawText (ui::curves::progressText (processed, total, builder.currentFileName()), track.withY (track.getY() + 18.0f),
                juce::Justification::centredLeft, true);
}

void CurveOverlay::paintCurvePlot (juce::Graphics& g)
{
    ui::drawCard (g, curveBounds, 12.0f);
    const auto title = curveLoaded ? utf8 (texts::curve) + ": " + shownCurve.name.toUpperCase() : utf8 (texts::curve);
    ui::drawSectionTitle (g, title, { curveBounds.getX() + 14.0f, curveBounds.getY() + 10.0f, curveBounds.getWidth() - 28.0f, 16.0f },
                          juce::Justification::centredLeft);

    ui::drawPlotBackground (g, plotBounds);
    const auto plot = gainPlotFor (plotBounds);
    const auto& area = plot.area;
    ui::drawFrequencyGrid (g, area);

    g.setFont (ui::makeFont (10.0f, ui::plain));

    for (const int v : { -12, -6, 0, 6, 12 })
    {
        g.setColour (v == 0 ? colours::outline : colours::withAlphaFraction (colours::border, 0.55f));
        g.fillRect (area.x, plot.y ((float) v), area.w, 1.0f);
        g.setColour (colours::withAlphaFraction (colours::muted, 0.75f));
        g.drawText ((v > 0 ? "+" : "") + juce::String (v), juce::Rectangle<float> (area.x + area.w + 3.0f, plot.y ((float) v) - 7.0f, 28.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }

    // The built-in balanced curve from an assistant context with default values, drawn dashed as
    // the reference.
    const auto balanced = plot.bandCurvePath (toneTargetCurve (AssistantContext()));
    juce::Path dashed;
    const float dashes[] = { 4.0f, 4.0f };
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, balanced, dashes, 2);
    g.setColour (colours::withAlphaFraction (colours::muted, 0.6f));
    g.fillPath (dashed);

    if (curveLoaded && shownCurve.songCount > 0)
    {
        // The spread band is closed: forward along curve plus spread, back along curve minus
        // spread, then filled.
        auto band = plot.bandCurvePath (shownCurve.curveDb, &shownCurve.spreadDb, 1.0f);

        for (int i = bandCurveSize - 1; i >= 0; --i)
            band.lineTo (plot.bandX (i), plot.y (shownCurve.curveDb[(size_t) i] - shownCurve.spreadDb[(size_t) i]));

        band.closeSubPath();
        g.setColour (colours::withAlphaFraction (colours::accent, 0.16f));
        g.fillPath (band);

        // A wide faint stroke under a thin gradient stroke draws the curve with a glow.
        const auto line = plot.bandCurvePath (shownCurve.curveDb);
        g.setColour (colours::withAlphaFraction (colours::warning, 0.3f));
        g.strokePath (line, juce::PathStrokeType (5.0f));
        g.setGradientFill (juce::ColourGradient (colours::accent, area.x, 0.0f, colours::warning, area.x + area.w, 0.0f, false));
        g.strokePath (line, juce::PathStrokeType (2.2f));
    }

    if (BandCurve spectrum {}; masterSpectrumUsable (faces, spectrum))
    {
        g.setColour (colours::withAlphaFraction (colours::titleBlue, 0.85f));
        // The master's spectrum is normalised before it is drawn, so it is compared in shape with
        // the curves, not in absolute level.
        g.strokePath (plot.bandCurvePath (normaliseCurve (spectrum)), juce::PathStrokeType (1.4f));
    }

    const juce::Colour legendColours[] = { colours::warning, colours::withAlphaFraction (colours::accent, 0.8f), colours::muted, colours::titleBlue };
    const float legendX[] = { 10.0f, 100.0f, 220.0f, 380.0f }, legendW[] = { 90.0f, 120.0f, 160.0f, 120.0f };
    const auto legendFont = ui::makeFont (11.0f, ui::plain);

    // The legend stands inside the plot's top, where curves at +12 dB run: each entry on a backing.
    for (int i = 0; i < 4; ++i)
        ui::drawTextWithBacking (g, utf8 (texts::legend[i]), legendFont, legendColours[i],
                                 juce::Rectangle<float> (area.x + legendX[i], area.y + 4.0f, legendW[i], 14.0f), juce::Justification::centredLeft);
}

void CurveOverlay::paintFigures (juce::Graphics& g)
{
    // The figures line sits just under the plot; the hint follows 18 units lower and is drawn also
    // when nothing is loaded.
    const juce::Rectangle<float> line (curveBounds.getX() + 14.0f, plotBounds.getBottom() + 6.0f, curveBounds.getWidth() - 28.0f, 18.0f);

    if (curveLoaded && shownCurve.songCount > 0)
    {
        const auto& c = shownCurve;
        // Side-to-mid level of the first band, labelled as bass; the true argument is passed
        // through to levelText unchanged.
        const auto bass = ui::curves::levelText (c.sideToMid[0], true);
        g.setColour (colours::white);
        g.setFont (ui::makeFont (12.0f, ui::plain));
        g.drawText (juce::String (c.songCount) + " von " + juce::String ((int) c.songs.size()) + utf8 (" Songs \xc2\xb7 Lautheit (Median) ")
                        + level (c.lufs) + utf8 (" LUFS \xc2\xb7 LRA ") + withOneDecimal (c.lra) + utf8 (" LU \xc2\xb7 True Peak ")
                        + level (c.truePeak) + utf8 (" dBTP \xc2\xb7 Crest ") + withOneDecimal (c.crest) + utf8 (" dB \xc2\xb7 Bass S/M ") + bass
                        + " dB",
                    line, juce::Justification::centredLeft, true);
    }

    g.setColour (colours::muted);
    g.setFont (ui::makeFont (11.0f, ui::italic));
    g.drawText (utf8 (texts::songsHint), line.translated (0.0f, 18.0f), juce::Justification::centredLeft, true);
}

void CurveOverlay::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (row < 0 || row >= (int) shownCurve.songs.size())
        return;

    const auto& song = shownCurve.songs[(size_t) row];
    const auto faded = colours::withAlphaFraction (colours::muted, 0.6f);
    const float w = (float) width, h = (float) height;

    // Only even rows get the tint; odd rows keep the transparent list background.
    if (row % 2 == 0)
    {
        g.setColour (evenSongRow);
        g.fillRect (0.0f, 0.0f, w, h);
    }

    g.setColour (song.use ? colours::blue : colours::outline);
    // A 14-unit box centred on the row. Songs in use get a filled inner square and a blue frame.
    g.drawRoundedRectangle (6.0f, h / 2.0f - 7.0f, 14.0f, 14.0f, 3.0f, 1.0f);

    if (song.use)
    {
        g.setColour (colours::blue);
        g.fillRoundedRectangle (9.0f, h / 2.0f - 4.0f, 8.0f, 8.0f, 1.5f);
    }

    g.setFont (ui::makeFont (12.0f, ui::plain));
    g.setColour (song.use ? colours::white : faded);
    // The name takes what the two right-hand columns leave: the loudness ends 106 from the right
    // edge and the deviation 6 from it.
    g.drawText (song.name, juce::Rectangle<float> (28.0f, 0.0f, w - 28.0f - 190.0f, h), juce::Justification::centredLeft, true);

    g.setColour (song.use ? colours::text : faded);
    g.drawText (level (song.lufs) + " LUFS", juce::Rectangle<float> (w - 186.0f, 0.0f, 80.0f, h), juce::Justification::centredRight, false);

    const float d = targets::songDeviation (shownCurve, song);
    // Excluded songs are always faded. Otherwise deviation above 3 dB uses the strong colour,
    // above 2 dB the accent, and anything else plain text.
    g.setColour (! song.use ? faded : d > 3.0f ? strongDeviation : d > 2.0f ? colours::accent : colours::text);
    g.drawText ("Abw. " + withOneDecimal (d) + " dB", juce::Rectangle<float> (w - 100.0f, 0.0f, 94.0f, h), juce::Justification::centredRight, false);
}
