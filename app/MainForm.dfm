object FormMain: TFormMain
  Left = 215
  Top = 126
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Snipwood - from Brannock, Ostholm'
  ClientHeight = 261
  ClientWidth = 547
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDefault
  Scaled = False
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object LabelFileList: TLabel
    Left = 8
    Top = 24
    Width = 40
    Height = 13
    Caption = 'File list...'
  end
  object LabelFolder: TLabel
    Left = 8
    Top = 8
    Width = 38
    Height = 13
    Caption = 'Folder...'
  end
  object LabelExclusions: TLabel
    Left = 8
    Top = 40
    Width = 0
    Height = 13
    Caption = ''
  end
  object LabelDays: TLabel
    Left = 8
    Top = 56
    Width = 24
    Height = 13
    Caption = 'Days'
  end
  object LabelReport: TLabel
    Left = 8
    Top = 240
    Width = 32
    Height = 13
    Caption = 'Report'
  end
  object ButtonClose: TButton
    Left = 464
    Top = 224
    Width = 73
    Height = 25
    Caption = 'Close'
    TabOrder = 0
    OnClick = ButtonCloseClick
  end
  object ListBoxFileList: TListBox
    Left = 8
    Top = 72
    Width = 441
    Height = 161
    ItemHeight = 13
    TabOrder = 1
  end
  object ButtonRun: TButton
    Left = 464
    Top = 192
    Width = 73
    Height = 25
    Caption = 'Run'
    Enabled = False
    TabOrder = 2
    OnClick = TimerRunTimer
  end
  object TimerRun: TTimer
    Enabled = False
    Interval = 200
    OnTimer = TimerRunTimer
    Left = 464
    Top = 152
  end
  object TreeScanner: TTreeScanner
    OnFileFound = TreeScannerFileFound
    OnDirectoryDone = TreeScannerDirectoryDone
    OnDirectoryError = TreeScannerDirectoryError
    Left = 512
    Top = 120
  end
end
