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
        <source>Fields (*.apm *.npy *.npz *.mat *.h5 *.hdf5 *.nxs *.tif *.tiff *.png);;Amplitude-phase map (*.apm);;NumPy array (*.npy *.npz);;MATLAB file (*.mat);;HDF5 file (*.h5 *.hdf5 *.nxs);;Greyscale picture (*.tif *.tiff *.png);;Real part of Re, Im tables (*.re *.Re)</source>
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
    <message>
        <source>Legend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;The legend below the field is one optical vortex of charge +1, drawn in the view chosen. Its phase is the angle around its centre: 0 straight below the centre, &amp;pi;/2 to the right, &amp;pi; above and 3&amp;pi;/2 to the left: the phase grows counter-clockwise on screen, which is what charge +1 means here (and in the fields that orvanel-field makes). Its amplitude grows from nothing at the centre to full at the rim.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Intensity&lt;/b&gt;: grey, from black (no light) to white (full amplitude); Re&amp;sup2;+ and Im&amp;sup2; choose the parts that count.&lt;br&gt;&lt;b&gt;Hologram&lt;/b&gt;: the fringes of the field with a tilted plane wave (Band per X, Band per Y); at a vortex of charge &amp;plusmn;1 a fringe forks into two.&lt;br&gt;&lt;b&gt;Dynamic phase&lt;/b&gt;: a red band of equal phase moves towards growing phase, so it turns counter-clockwise around a vortex of charge +1.&lt;br&gt;&lt;b&gt;RB and UV phase palettes&lt;/b&gt;: the colour tells the phase alone.&lt;br&gt;&lt;b&gt;YUV amplitude-phase palette&lt;/b&gt;: the hue tells the phase, the brightness the amplitude.&lt;br&gt;&lt;b&gt;Re, Im zero lines&lt;/b&gt;: over the grey intensity, red where Im is zero (phase 0 and &amp;pi;) and blue where Re is zero (&amp;pi;/2 and 3&amp;pi;/2); they cross at a vortex.&lt;/p&gt;&lt;p&gt;Over the field the boxes read the amplitude, in percent of full, and the phase, in sixtieths of &amp;pi;, and the red marker on the legend points at the colour of the sample.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>&amp;Крупнее</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>&amp;Мельче</translation>
    </message>
    <message>
        <source>&amp;1:1</source>
        <translation>&amp;1:1</translation>
    </message>
    <message>
        <source>&amp;Fit</source>
        <translation>&amp;Вписать</translation>
    </message>
    <message>
        <source>region %1,%2 %3 x %4 of %5 x %6 on %7 x %8 pixels, zoom %9%</source>
        <translation>область %1,%2 %3 x %4 из %5 x %6 на %7 x %8 пикселях, масштаб %9%</translation>
    </message>
    <message>
        <source>outside the field</source>
        <translation>вне поля</translation>
    </message>
    <message>
        <source>column %1, row %2: amplitude %3, intensity %4, phase %5, Re %6, Im %7</source>
        <translation>столбец %1, строка %2: амплитуда %3, интенсивность %4, фаза %5, Re %6, Im %7</translation>
    </message>
</context>
</TS>
