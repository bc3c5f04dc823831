#include "ui/panels/MultibandPanel.h"

#include "processor/ModuleTable.h"

// The German texts of the four band-split panels, in one place.
MultibandSpec makeMultibandSpec (int module)
{
    MultibandSpec spec;

    switch (module)
    {
        case Modules::dyn:
            spec.prefix = "dyn";
            spec.bandControls = {
                { "thresh", "Schwelle", "Ab diesem Pegel im Band wird komprimiert", false },
                { "ratio", "Ratio", "Verhältnis oberhalb der Schwelle", false },
                { "gain", "Gain", "Pegel des Bands nach der Kompression", false },
                { "attack", "Attack", "Wie schnell der Kompressor zugreift", false },
                { "release", "Release", "Wie schnell er wieder loslässt", false },
            };
            spec.globalControls = { { "dyn_mix", "Mix", "Parallelkompression: Anteil des komprimierten Signals" } };
            spec.description = "Kompressor je Band, Stereo verkoppelt, weiches Knie. Mix unter 100 % ergibt Parallelkompression.";
            break;

        case Modules::imp:
            spec.prefix = "imp";
            spec.bandControls = { { "punch", "Punch", "Positiv: Anschläge betonen. Negativ: glätten", false } };
            spec.description = "Impact formt die Mikrodynamik je Band: mehr Schlag oder weichere Einsätze, ohne den Pegel zu ändern.";
            break;

        case Modules::exc:
            spec.prefix = "exc";
            spec.bandControls = {
                { "drive", "Menge", "Stärke der Sättigung in diesem Band", false },
                { "mode", "Art", "Röhre: warm, gerade Obertöne. Band: weich. Warm: rund. Kristall: hell, ungerade Obertöne", true },
            };
            spec.globalControls = { { "exc_mix", "Mix", "Anteil der Obertöne im Gesamtsignal" } };
            break;

        case Modules::img:
            spec.prefix = "img";
            spec.bandControls = {
                { "width", "Breite", "-100 % = mono, 0 = unverändert, +100 % = doppelt so breit", false },
                { "stereoize", "Stereoize", "Macht Monoanteile breiter (monokompatibel)", false },
            };
            spec.showVectorscope = true;
            break;

        default:
            break;
    }

    return spec;
}
