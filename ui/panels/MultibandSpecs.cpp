/*
 * Builds the panel setup for each band-split module: the parameter prefix, the controls of every
 * band column in the order they are laid out, the module-wide knobs, and the side column's help
 * text or vectorscope.
 */
#include "ui/panels/MultibandPanel.h"

#include "assistant/ModuleTable.h"

// The German texts of the four band-split panels, in one place.
MultibandSpec makeMultibandSpec (int module)
{
    // Any other module gets this default unchanged: an empty prefix, no controls and no
    // description.
    MultibandSpec setup;

    switch (module)
    {
        case Modules::dyn:
            setup.prefix = "dyn";
            // The order of this list is the order of the knobs in a column, since bandKnobBounds
            // places knob j by its index; dyn's five knobs fill rows of up to three.
            setup.bandControls = {
                { "thresh", "Schwelle", "Ab diesem Pegel im Band wird komprimiert", false },
                { "ratio", "Ratio", "Verhältnis oberhalb der Schwelle", false },
                { "gain", "Gain", "Pegel des Bands nach der Kompression", false },
                { "attack", "Attack", "Wie schnell der Kompressor zugreift", false },
                { "release", "Release", "Wie schnell er wieder loslässt", false },
            };
            // Global controls name full parameter ids, unlike the band suffixes, which are
            // combined with the prefix and band.
            setup.globalControls = { { "dyn_mix", "Mix", "Parallelkompression: Anteil des komprimierten Signals" } };
            setup.description = "Kompressor je Band, Stereo verkoppelt, weiches Knie. Mix unter 100 % ergibt Parallelkompression.";
            break;

        case Modules::imp:
            setup.prefix = "imp";
            setup.bandControls = { { "punch", "Punch", "Positiv: Anschläge betonen. Negativ: glätten", false } };
            setup.description = "Impact formt die Mikrodynamik je Band: mehr Schlag oder weichere Einsätze, ohne den Pegel zu ändern.";
            break;

        case Modules::exc:
            setup.prefix = "exc";
            // "mode" is the only choice in any setup, so exc's columns hold one drop-down stacked
            // at the bottom under a single knob.
            setup.bandControls = {
                { "drive", "Menge", "Stärke der Sättigung in diesem Band", false },
                { "mode", "Art", "Röhre: warm, gerade Obertöne. Band: weich. Warm: rund. Kristall: hell, ungerade Obertöne", true },
            };
            setup.globalControls = { { "exc_mix", "Mix", "Anteil der Obertöne im Gesamtsignal" } };
            break;

        // img sets no description and no global knobs; its side column holds the selector and the
        // vectorscope, and paint skips the help text whenever a vectorscope exists.
        case Modules::img:
            setup.prefix = "img";
            setup.bandControls = {
                { "width", "Breite", "-100 % = mono, 0 = unverändert, +100 % = doppelt so breit", false },
                { "stereoize", "Stereoize", "Macht Monoanteile breiter (monokompatibel)", false },
            };
            setup.showVectorscope = true;
            break;

        default:
            break;
    }

    return setup;
}
