VERSION 5.00
Begin VB.Form frmInvoice 
   Caption         =   "Invoice"
   ClientHeight    =   2400
   ClientLeft      =   60
   ClientTop       =   345
   ClientWidth     =   4680
   LinkTopic       =   "Form1"
   ScaleHeight     =   2400
   ScaleWidth      =   4680
   StartUpPosition =   3  'Windows Default
   Begin VB.CommandButton cmdSave 
      Caption         =   "&Save"
      Height          =   375
      Left            =   3360
      TabIndex        =   1
      Top             =   1800
      Width           =   1095
   End
   Begin VB.TextBox txtNet 
      Height          =   315
      Left            =   1200
      TabIndex        =   0
      Text            =   "0"
      Top             =   240
      Width           =   1455
   End
End
Attribute VB_Name = "frmInvoice"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private Sub cmdSave_Click()
    MsgBox "Total: " & FormatAmount(InvoiceTotal(CCur(txtNet.Text), 0))
End Sub

Private Sub Form_Load()
    txtNet.Text = "100"
End Sub
