<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Orvanel</name>
    <message>
        <source>undefined</source>
        <translation>не определена</translation>
    </message>
    <message>
        <source>out of zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fields (*.apm *.npy *.npz *.mat);;Amplitude-phase map (*.apm);;NumPy array (*.npy *.npz);;MATLAB file (*.mat);;Real part of Re, Im tables (*.re *.Re)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current amplitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current phase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Band per X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Band per Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-View mode-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pi/120 Rad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RB phase palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re, Im zero lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UV phase palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YUV amplitude-phase palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dynamic phase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hologram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop/Step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complex field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Legend with one helical dislocation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Additional</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mathcad compatibility mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Re, Im…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark &amp;vortices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Legend…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Re, Im tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Real part (*.Re *.re)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP image (*.bmp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
