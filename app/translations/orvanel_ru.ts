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
        <source>Vortices</source>
        <translation>Вихри</translation>
    </message>
    <message>
        <source>&amp;Save list…</source>
        <translation>&amp;Сохранить список…</translation>
    </message>
    <message>
        <source>Vortex se&amp;ttings…</source>
        <translation>&amp;Настройки вихрей…</translation>
    </message>
    <message>
        <source>Vortex &amp;list</source>
        <translation>Спис&amp;ок вихрей</translation>
    </message>
    <message>
        <source>Save the vortex list</source>
        <translation>Сохранить список вихрей</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>No field</source>
        <translation>Нет поля</translation>
    </message>
    <message>
        <source>Searching every sample of the field…</source>
        <translation>Поиск по всем отсчётам поля…</translation>
    </message>
    <message>
        <source>Vortices at full resolution: %1, net %2</source>
        <translation>Вихрей при полном разрешении: %1, суммарный заряд %2</translation>
    </message>
    <message>
        <source>Vortices of the display&apos;s samples: %1, net %2</source>
        <translation>Вихрей на отсчётах экрана: %1, суммарный заряд %2</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>y</source>
        <translation>y</translation>
    </message>
    <message>
        <source>Charge</source>
        <translation>Заряд</translation>
    </message>
    <message>
        <source>Vortex settings</source>
        <translation>Настройки вихрей</translation>
    </message>
    <message>
        <source>Search every sample at &amp;full resolution</source>
        <translation>Искать по всем отсчётам при &amp;полном разрешении</translation>
    </message>
    <message>
        <source>A vortex counts when the brightest corner of its cell reaches this fraction of the largest amplitude in the window around it (0: every vortex counts)</source>
        <translation>Вихрь учитывается, когда самый яркий угол его ячейки достигает этой доли наибольшей амплитуды в окне вокруг неё (0: учитываются все вихри)</translation>
    </message>
    <message>
        <source> samples</source>
        <translation> отсчётов</translation>
    </message>
    <message>
        <source>A NumPy file is searched at full precision, a few rows at a time; other files on the samples the display holds</source>
        <translation>Файл NumPy просматривается с полной точностью, по нескольку строк; остальные файлы — по отсчётам экрана</translation>
    </message>
    <message>
        <source>&amp;Minimum amplitude:</source>
        <translation>&amp;Минимальная амплитуда:</translation>
    </message>
    <message>
        <source>&amp;Window:</source>
        <translation>&amp;Окно:</translation>
    </message>
</context>
</TS>
